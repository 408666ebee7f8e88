// Kept apart: the terminfo header defines macros named after every
// capability.
#include "term_terminal.h"

#include <curses.h>
#include <term.h>

#include <cstdlib>

std::optional<std::string> Terminal::unusable(std::FILE* out)
{
    const char* type = std::getenv("TERM");
    if (!type || !*type)
        return std::string("TERM is not set");
    int error = 0;
    // With no current terminal, setupterm fills a fresh one, and the caller's is put back on each
    // path below.
    TERMINAL* previous = set_curterm(nullptr);
    if (setupterm(type, fileno(out), &error) != OK) {
        set_curterm(previous);
        return "the terminal type \"" + std::string(type) + "\" is unknown";
    }
    const char* move = tigetstr(const_cast<char*>("cup"));
    // tigetstr returns null for an absent capability and -1 for a name that is no string
    // capability.
    const bool addressable = move && move != reinterpret_cast<const char*>(-1);
    // Frees only the terminal set up here, before the caller's becomes current again.
    del_curterm(cur_term);
    set_curterm(previous);
    if (!addressable)
        return "the terminal type \"" + std::string(type) + "\" cannot move the cursor";
    return std::nullopt;
}
