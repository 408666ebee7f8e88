// Which renderer a program runs on, chosen once at start: a graphical display
// when one really answers, else the terminal the program was started in,
// else none. The toolkit aborts a program whose display does not answer, so
// the display is probed with a real connection before the toolkit starts,
// never judged by a variable alone. The renderers' factories are declared
// here; each is defined by the platform init file of its folder.
#pragma once

#include <functional>
#include <memory>

#include "renderer.h"

// The display a graphical renderer is to use.
enum class DisplayServer {
    Named,    // the one QT_QPA_PLATFORM names: the toolkit's own choice
    Wayland,  // the compositor WAYLAND_DISPLAY names
    X11,      // the X server DISPLAY names
};

// What the choice looks at, asked lazily in this order.
struct StartSurroundings {
    std::function<bool()> platform_named;   // QT_QPA_PLATFORM set and not empty
    std::function<bool()> wayland_answers;  // a compositor accepts a connection and the toolkit can use it
    std::function<bool()> x_answers;        // an X server accepts a connection
    std::function<bool()> on_terminal;      // standard input and output are terminals
};

struct RendererChoice {
    enum class Kind { Graphical, Terminal, None };
    Kind kind;
    DisplayServer server = DisplayServer::Named;  // for Graphical

    bool operator==(const RendererChoice&) const = default;
};

// terminal_asked (--terminal): the terminal even where a display answers.
RendererChoice choose_renderer(bool terminal_asked, const StartSurroundings& around);

// The real surroundings of this process.
StartSurroundings process_surroundings();

// The probes it uses, each by a real connection that is closed again: the
// compositor WAYLAND_DISPLAY names (a socket path, or a name in
// XDG_RUNTIME_DIR), and the X server DISPLAY names, which must also let this
// client in.
bool wayland_compositor_answers();
bool x_server_answers();

// The graphical renderer on that display. The toolkit sees argv's options
// (a copy of them).
std::unique_ptr<Renderer> make_qt_renderer(int argc, char** argv, const char* app_name, const char* desktop_id,
                                           DisplayServer server);
// Whether the graphical renderer can draw on a Wayland compositor.
bool qt_renders_on_wayland();

// The terminal renderer, on the terminal of standard input and output; null
// when the terminal cannot show dialogs, after a line on standard error
// that says why.
std::unique_ptr<Renderer> make_terminal_renderer(const char* app_name);
