// The renderers' factories, which the choice calls: each is defined by the
// platform init file of its renderer's folder, so the framework names no
// toolkit and a renderer needs nothing of the choice.
#pragma once

#include <memory>

#include "renderer.h"

// The display a graphical renderer is to use.
enum class DisplayServer {
    Named,    // the one QT_QPA_PLATFORM names: the toolkit's own choice
    Wayland,  // the compositor WAYLAND_DISPLAY names
    X11,      // the X server DISPLAY names
};

// The graphical renderer on that display. The toolkit sees argv's options
// (a copy of them). Where the toolkit cannot start on the display after all
// (it would abort the program), one line on standard error says so and the
// program ends with status 1.
std::unique_ptr<Renderer> make_qt_renderer(int argc, char** argv, const char* app_name, const char* desktop_id,
                                           DisplayServer server);
// Whether the graphical renderer can draw on a Wayland compositor.
bool qt_renders_on_wayland();

// The terminal renderer, on the terminal of standard input and output; null
// when the terminal cannot show dialogs, after a line on standard error
// that says why.
std::unique_ptr<Renderer> make_terminal_renderer(const char* app_name);
