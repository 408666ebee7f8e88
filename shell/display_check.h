// Whether the program can hope to reach a graphical display, judged from the
// environment alone, before the toolkit starts: the toolkit aborts a program
// that finds no display, with a message that does not say what is missing.
// It does not connect to the display, so a display that is named but does not
// answer still reaches the toolkit.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

// An explicit QT_QPA_PLATFORM, or WAYLAND_DISPLAY, or DISPLAY, set and not
// empty (an empty DISPLAY names no display).
inline bool graphical_display_named()
{
    for (const char* name : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return true;
    }
    return false;
}

// For a program's main: true when a display is named; else prints one line
// naming the program and what is missing to standard error and returns false.
inline bool require_graphical_display(const char* program)
{
    if (graphical_display_named())
        return true;
    std::fprintf(stderr, "%s: needs a graphical display (DISPLAY or WAYLAND_DISPLAY is not set)\n", program);
    return false;
}
