// The file-open dialog in the terminal: the directory's entries ("..",
// then its directories, then the files the chosen filter matches), the
// filter list, a name line where a name or a whole path can be typed, and
// Open and Cancel. Enter on a directory goes into it; Enter on a file, or
// Open, opens it; Escape cancels. With file_must_exist a name that names no
// file is refused with a note and the dialog stays open.
#pragma once

#include <optional>
#include <string>

#include "renderer.h"
#include "term_screen.h"

std::optional<std::string> run_file_dialog(TermScreen& screen, const OpenFileRequest& request, TermLayer* over);
