// Turns a file dialog's filter string and initial name, as the original
// platform gives them, into what any renderer's file-open dialog shows: the
// filter entries, the one selected, the directory and the name. Pure text
// work; nothing here opens a dialog or reads a directory.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "renderer.h"

// "Desc|Patterns|Desc|Patterns||" into its (description, patterns) pairs.
// An entry without its patterns part is dropped.
std::vector<std::pair<std::string, std::string>> parse_file_filter(const std::string& filter);

// "DIR/NAME" into DIR (empty when the name stands alone) and NAME. Both
// separators count: the original platform's "\\" still comes from programs
// that append "\\*.TXT".
std::pair<std::string, std::string> split_initial_name(const std::string& initial);

// "*.Txt;*.*" as a list of patterns: "*.Txt", "*". Blanks around a pattern
// are dropped; "*.*" matches every name, with or without a dot, so it
// becomes "*".
std::vector<std::string> filter_patterns(const std::string& patterns);

// The request for a filter string and an initial name. An initial name that
// is a pattern (with * or ?) selects the filter entry of the same patterns
// (compared without regard to case), else gets an entry of its own in front;
// it is not preselected as a name. A name without a directory opens in
// working_directory.
OpenFileRequest make_open_file_request(const std::string& filter, const std::string& initial,
                                       const std::string& working_directory);

// Whether a file name matches one of the patterns, without regard to case.
bool name_matches(const std::string& name, const std::vector<std::string>& patterns);
