// Two rules of the file-open dialog that every renderer's dialog follows:
// which file a typed name stands for, given the default extension, and the
// form of a filter pattern that matches names in every case where the
// chooser itself compares cases. Nothing here shows a dialog.
#pragma once

#include <string>
#include <vector>

// The file a name typed into the dialog (a path whose last part is the
// name) stands for, given the names in its directory: the name itself when
// it exists; else, for a name without an extension, the name with
// ".extension" when that exists in the case given, else in any other case
// (the first in name order); else the name with ".extension" (which then
// does not exist). A name with an extension, a pattern (with *, ? or [), or
// no extension to add, stays as typed.
std::string file_for_typed_name(const std::string& typed, const std::string& extension,
                                const std::vector<std::string>& directory_names);

// The same, looking at the typed name's directory on disk.
std::string file_for_typed_name(const std::string& typed, const std::string& extension);

// A pattern with each letter outside a bracket expression written as both
// of its cases: "*.Txt" as "*.[Tt][Xx][Tt]".
std::string case_blind_pattern(const std::string& pattern);
