// The text an edit box shows for the bytes it is handed, and the bytes the
// text a user typed stands for. Boxes may be handed any bytes (raw file
// data): the shown text keeps every byte visible and in its place, so that
// no byte can hide or reorder what follows it. Showing is one-way: the
// original bytes are kept by the box, not recovered from what it shows.
#pragma once

#include <string>

#include "platform/cstring.h"

// The longest line a box shows, in bytes of the text it is handed: a
// renderer lays out a line whole, and beyond this it slows to seconds per
// change and, in the end, fails.
inline constexpr int shown_line_limit = 32768;

// UTF-8 for bytes: valid UTF-8 as itself; each byte of an invalid or cut
// sequence as U+FFFD; control characters, DEL and C1 controls as visible
// symbols (C0 and DEL from the Control Pictures block, C1 as their hex code
// in angle quotes); bidirectional controls, U+2028 and U+2029 and the
// zero-width characters as their short name in angle quotes. In a
// multi-line box "\r\n", "\n" and a lone "\r" become "\n" and a tab stays a
// tab; a single-line box shows them as symbols too, and so does a
// multi-line box in its first name_length bytes, a file name that must show
// on one line. A line longer than shown_line_limit bytes is cut there and
// ends in a mark saying how many bytes are not shown.
std::string shown_text(const char* bytes, int length, bool multi_line, int name_length = 0);

// What shown text is written in. Unicode: as above. Ascii, for a terminal
// whose locale's encoding shows nothing beyond ASCII: a control character as
// a caret and its letter ("^[" for ESC, "^?" for DEL), as terminals and
// editors write them, and every byte beyond ASCII as its hex code in angle
// brackets ("<E9>"), whatever it is part of; line breaks, tabs and the cut
// of long lines as in Unicode form.
enum class ShownForm { Unicode, Ascii };
// The form of every shown text from now on: a renderer that shows only
// ASCII sets it when it starts, before any text is shown. Unicode unless set.
void set_shown_form(ShownForm form);

// A file name on one line, whatever it holds.
std::string shown_file_name(const std::string& name);

// The bytes of text typed into a box: its UTF-8, with a multi-line box's
// "\n" between lines written as "\r\n".
CString typed_bytes(const std::string& utf8, bool multi_line);
