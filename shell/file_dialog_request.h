// Turns a file dialog's filter string and initial name, as the original
// platform gives them, into what the renderer's file-open dialog shows.
// Pure text work; nothing here opens a dialog.
#pragma once

#include <string>
#include <utility>
#include <vector>

// "Desc|Patterns|Desc|Patterns||" into its (description, patterns) pairs.
// An entry without its patterns part is dropped.
std::vector<std::pair<std::string, std::string>> parse_file_filter(const std::string& filter);

// "DIR/NAME" into DIR (empty when the name stands alone) and NAME. Both
// separators count: the original platform's "\\" still comes from programs
// that append "\\*.TXT".
std::pair<std::string, std::string> split_initial_name(const std::string& initial);
