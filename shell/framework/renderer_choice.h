// Which renderer a program runs on, chosen once at start: a graphical display
// when one really answers, else the terminal the program was started in,
// else none. The toolkit aborts a program whose display does not answer, and
// waits for ever on one that accepts a connection and never answers, so the
// display is probed with a real exchange, within display_probe_limit,
// before the toolkit starts, never judged by a variable alone.
#pragma once

#include <chrono>
#include <functional>

#include "renderer_factories.h"

// What the choice looks at, asked lazily in this order.
struct StartSurroundings {
    std::function<bool()> platform_named;   // QT_QPA_PLATFORM set and not empty
    std::function<bool()> wayland_answers;  // a compositor answers
    std::function<bool()> qt_on_wayland;    // the toolkit has its Wayland plugin
    std::function<bool()> x_answers;        // an X server lets this client in
    std::function<bool()> on_terminal;      // standard input and output are terminals
};

struct RendererChoice {
    enum class Kind { Graphical, Terminal, None };
    Kind kind;
    DisplayServer server = DisplayServer::Named;  // for Graphical
    // A compositor answered that the toolkit could not draw on: what a
    // choice of None is to say.
    bool wayland_plugin_missing = false;

    bool operator==(const RendererChoice&) const = default;
};

// terminal_asked (--terminal): the terminal even where a display answers.
RendererChoice choose_renderer(bool terminal_asked, const StartSurroundings& around);

// The real surroundings of this process.
StartSurroundings process_surroundings();

// How long a probe waits for a display's answer before it counts as none.
inline constexpr std::chrono::milliseconds display_probe_limit{1500};

// The probes it uses, each by a real exchange: the compositor
// WAYLAND_DISPLAY names (a socket path, or a name in XDG_RUNTIME_DIR) must
// answer a round trip, and the X server DISPLAY names must let this client
// in. The X probe's connection is held until release_display_probe(): an X
// server started without -noreset resets when its last client leaves, and
// would then refuse the toolkit's connection made right after.
bool wayland_compositor_answers();
bool x_server_answers();
// Once the toolkit has its own connection (or none is to be made).
void release_display_probe();
