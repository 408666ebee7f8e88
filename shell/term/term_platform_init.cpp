// The platform init of the terminal renderer: the one place that names it.
#include <clocale>
#include <cstdio>

#include "renderer_factories.h"
#include "term_renderer.h"

std::unique_ptr<Renderer> make_terminal_renderer(const char* app_name)
{
    if (const std::optional<std::string> reason = Terminal::unusable(stdout)) {
        std::fprintf(stderr, "%s: cannot draw in this terminal: %s\n", app_name, reason->c_str());
        return nullptr;
    }
    // The locale's encoding decides whether UTF-8 is shown as text.
    std::setlocale(LC_CTYPE, "");
    return std::make_unique<TermRenderer>(stdin, stdout);
}
