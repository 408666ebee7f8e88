// The options every program reads before it opens a window. Arguments that
// are not options are ignored, except the one folder a program that takes
// one (ResourceTable::takes_folder) is to start in.
#pragma once

#include <optional>

#include "resources.h"

struct StartOptions {
    bool terminal = false;        // --terminal: the terminal even where a display answers
    const char* folder = nullptr;  // DIR, else null: stay where started
};

// Reads argv. Returns the exit status when the command line asks for no
// dialog: --help and --version print to standard output (0, or 1 when the
// text could not be written), an unknown option prints the usage to standard
// error (2), and so does a second folder. Otherwise returns nothing and
// fills options. program: the executable's name, as the usage shows it.
std::optional<int> read_command_line(int argc, char** argv, const char* program, HINSTANCE resources,
                                     StartOptions& options);

// Makes folder the working directory, as if the program had been started
// there. A folder that is missing, is no folder, or cannot be listed or
// entered gets a line on standard error that names it and why: returns 2
// then, else nothing.
std::optional<int> enter_start_folder(const char* program, const char* folder);
