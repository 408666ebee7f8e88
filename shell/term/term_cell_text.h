// Terminal cells of text that has already been made visible (shown_text):
// how many cells each character takes, double-width ones two, and what
// shows instead of a character the terminal cannot show: its code
// ("<U+0301>") where the locale's encoding is UTF-8, else, where only ASCII
// shows, a control as a caret and its letter ("^["), anything else as its
// bytes' hex codes ("<C3><A9>"). It does not decide what a byte of a box's
// text looks like: that is shown_text.
#pragma once

#include <string>
#include <string_view>

struct TextCell {
    std::string glyph;  // UTF-8: a character with the marks that join it
    int width;          // cells: 1 or 2, a tab up to 8, a code name its length
};

// The cell that starts at text[pos], for a cell at this column (a tab
// reaches the next multiple of 8); pos moves past it. Zero-width marks join
// the character before them; one with nothing to join, and a character the
// terminal cannot show, is shown by its name above.
TextCell next_cell(std::string_view text, std::size_t& pos, int column, bool utf8_terminal);

// The first character of UTF-8 text; 0 for an empty one.
char32_t first_character(std::string_view text);

// The cells the text takes from column 0.
int text_width(std::string_view text, bool utf8_terminal);
