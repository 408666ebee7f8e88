// Canvas: where one layer (a dialog, a menu, a message) draws on the
// terminal's screen: its cells are the layer's own, offset by where the
// layer stands on the screen and clipped to the screen and to a rectangle,
// so a layer larger than the terminal, or a text longer than its control,
// is cut off without breaking a character or drawing past its edge.
#pragma once

#include <string_view>

struct CellRect {
    int row = 0;
    int column = 0;
    int height = 0;
    int width = 0;

    int bottom() const { return row + height; }
    int right() const { return column + width; }
    bool contains(int r, int c) const { return r >= row && r < bottom() && c >= column && c < right(); }
};

// How a cell looks.
enum class CellStyle { Plain, Bold, Reverse, Underline, Caption };

struct TextCell;

class Canvas {
public:
    // origin: where the layer's cell 0, 0 is on the screen.
    Canvas(int origin_row, int origin_column, bool utf8_terminal);

    bool utf8() const { return utf8_; }
    // Drawing is clipped to this rectangle of the layer's cells (and always
    // to the screen); returns the previous one.
    CellRect clip(const CellRect& area);

    void fill(const CellRect& area, CellStyle style);
    // Draws shown text from column on, at most max_cells cells, skipping the
    // first skip_cells of it; the character at byte offset underline (a
    // mnemonic) is underlined. Returns the cells the whole text took.
    int text(int row, int column, std::string_view shown, CellStyle style, int max_cells, int skip_cells = 0,
             int underline = -1);
    void cell(int row, int column, const TextCell& cell, CellStyle style);
    // A frame of line characters around area, with a caption in its top edge.
    void frame(const CellRect& area, std::string_view caption, CellStyle style);
    // A scroll bar along a row or column: a trough with a thumb.
    void scroll_bar(int row, int column, int length, bool vertical, int position, int total, int page);
    // Where the terminal's cursor shows.
    void place_cursor(int row, int column);

private:
    bool visible(int row, int column) const;
    void put_line_char(int row, int column, int which, CellStyle style);

    int origin_row_;
    int origin_column_;
    bool utf8_;
    CellRect clip_;
};
