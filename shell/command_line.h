// The options every program reads before it opens a window. Arguments that
// are not options are ignored: the programs take none.
#pragma once

#include <optional>

#include "resources.h"

struct StartOptions {
    bool terminal = false;  // --terminal: the terminal even where a display answers
};

// Reads argv. Returns the exit status when the command line asks for no
// dialog: --help and --version print to standard output (0, or 1 when the
// text could not be written), an unknown option prints the usage to standard
// error (2). Otherwise returns nothing and fills options. program: the
// executable's name, as the usage shows it.
std::optional<int> read_command_line(int argc, char** argv, const char* program, HINSTANCE resources,
                                     StartOptions& options);
