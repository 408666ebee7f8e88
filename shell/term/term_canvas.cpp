/*
 * Draws a layer's cells with curses, turning layer coordinates into screen ones and leaving out
 * what falls outside the clip rectangle or the screen. Text goes through next_cell() to be split
 * into cells, and text() then decides which of them fall in the requested span and hands those to
 * cell(). Frames and scroll bars are built from put_line_char(). The clip rectangle is state
 * shared by all drawing, so whoever changes it for a part has to put it back.
 */
#include "term_canvas.h"

#include <curses.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <cwchar>
#include <string>

#include "term_cell_text.h"

namespace {

attr_t attributes(CellStyle style)
{
    switch (style) {
    case CellStyle::Plain: return A_NORMAL;
    case CellStyle::Bold: return A_BOLD;
    case CellStyle::Reverse: return A_REVERSE;
    case CellStyle::Underline: return A_UNDERLINE;
    case CellStyle::Caption: return A_REVERSE | A_BOLD;
    }
    return A_NORMAL;
}

// Line characters by index: corners, edges, trough, thumb.
enum { top_left, top_right, bottom_left, bottom_right, horizontal, vertical, trough, thumb };

}  // namespace

// The first clip starts at the screen's own top-left cell, seen from the layer. INT_MAX / 2 stands
// for no limit and leaves room for bottom() and right() to add the start without overflowing.
Canvas::Canvas(int origin_row, int origin_column, bool utf8_terminal)
    : origin_row_(origin_row), origin_column_(origin_column), utf8_(utf8_terminal),
      clip_{-origin_row, -origin_column, INT_MAX / 2, INT_MAX / 2}
{
}

// The new rectangle replaces the old one and is not intersected with it, so the caller must make
// it as narrow as needed and later restore the returned one.
CellRect Canvas::clip(const CellRect& area)
{
    const CellRect previous = clip_;
    clip_ = area;
    return previous;
}

bool Canvas::visible(int row, int column) const
{
    const int screen_row = origin_row_ + row;
    const int screen_column = origin_column_ + column;
    return clip_.contains(row, column) && screen_row >= 0 && screen_row < LINES && screen_column >= 0 &&
           screen_column < COLS;
}

void Canvas::fill(const CellRect& area, CellStyle style)
{
    for (int r = area.row; r < area.bottom(); ++r) {
        for (int c = area.column; c < area.right(); ++c) {
            if (visible(r, c))
                mvaddch(origin_row_ + r, origin_column_ + c, ' ' | attributes(style));
        }
    }
}

void Canvas::cell(int row, int column, const TextCell& cell, CellStyle style)
{
    const attr_t attr = attributes(style);
    const bool ascii = std::all_of(cell.glyph.begin(), cell.glyph.end(), [](char c) { return (c & 0x80) == 0; });
    // An ASCII glyph has one byte per cell, so a tab's spaces or a code name can be cut at any
    // cell and still show the part that fits.
    if (ascii) {
        for (std::size_t i = 0; i < cell.glyph.size(); ++i) {
            if (visible(row, column + int(i)))
                mvaddch(origin_row_ + row, origin_column_ + column + int(i), chtype(cell.glyph[i]) | attr);
        }
        return;
    }
    // A character cut by the edge is not drawn half: its cells stay blank.
    bool whole = true;
    for (int i = 0; i < cell.width; ++i)
        whole = whole && visible(row, column + i);
    if (!whole) {
        for (int i = 0; i < cell.width; ++i) {
            if (visible(row, column + i))
                mvaddch(origin_row_ + row, origin_column_ + column + i, ' ' | attr);
        }
        return;
    }
    // The extra zeroed element keeps the string terminated for setcchar() even when the loop fills
    // CCHARW_MAX characters; marks beyond that are dropped.
    wchar_t wide[CCHARW_MAX + 1] = {};
    std::mbstate_t state{};
    const char* from = cell.glyph.c_str();
    std::size_t count = 0;
    while (*from && count < CCHARW_MAX) {
        const std::size_t used = std::mbrtowc(&wide[count], from, std::strlen(from), &state);
        // mbrtowc() reports invalid or incomplete input as huge values of size_t, which the
        // comparison with MB_LEN_MAX catches.
        if (used == 0 || used > MB_LEN_MAX)
            break;
        from += used;
        ++count;
    }
    cchar_t character;
    setcchar(&character, wide, attr, 0, nullptr);
    mvadd_wch(origin_row_ + row, origin_column_ + column, &character);
}

int Canvas::text(int row, int column, std::string_view shown, CellStyle style, int max_cells, int skip_cells,
                 int underline)
{
    int at = 0;
    for (std::size_t pos = 0; pos < shown.size();) {
        const std::size_t start = pos;
        const TextCell next = next_cell(shown, pos, at, utf8_);
        // Tabs are measured from the text's own column, at, and only then is the scroll taken off,
        // so they keep their stops when the view moves. With skip_cells 1 a double-width first
        // character gets drawn_at -1, and its remaining cell, column 0 of the view, is drawn
        // blank.
        const int drawn_at = at - skip_cells;
        if (drawn_at >= 0 && drawn_at + next.width <= max_cells)
            cell(row, column + drawn_at, next, int(start) == underline ? CellStyle::Underline : style);
        else if (drawn_at < max_cells && drawn_at + next.width > 0)
            // Cut by either end of the view: the visible part stays blank.
            for (int i = std::max(0, -drawn_at); i < next.width && drawn_at + i < max_cells; ++i)
                cell(row, column + drawn_at + i, TextCell{" ", 1}, style);
        at += next.width;
    }
    return at;
}

void Canvas::put_line_char(int row, int column, int which, CellStyle style)
{
    if (!visible(row, column))
        return;
    // The order must match the enum above, whose values index this table. It holds addresses
    // because curses fills in the line characters when it starts; each is read at the moment of
    // drawing.
    static const chtype* const acs[] = {&ACS_ULCORNER, &ACS_URCORNER, &ACS_LLCORNER, &ACS_LRCORNER,
                                        &ACS_HLINE,    &ACS_VLINE,    &ACS_CKBOARD,  &ACS_BLOCK};
    mvaddch(origin_row_ + row, origin_column_ + column, *acs[which] | attributes(style));
}

void Canvas::frame(const CellRect& area, std::string_view caption, CellStyle style)
{
    if (area.width < 2 || area.height < 2)
        return;
    const int right = area.right() - 1;
    const int bottom = area.bottom() - 1;
    put_line_char(area.row, area.column, top_left, style);
    put_line_char(area.row, right, top_right, style);
    put_line_char(bottom, area.column, bottom_left, style);
    put_line_char(bottom, right, bottom_right, style);
    for (int c = area.column + 1; c < right; ++c) {
        put_line_char(area.row, c, horizontal, style);
        put_line_char(bottom, c, horizontal, style);
    }
    for (int r = area.row + 1; r < bottom; ++r) {
        put_line_char(r, area.column, vertical, style);
        put_line_char(r, right, vertical, style);
    }
    if (!caption.empty() && area.width > 4) {
        // The clip keeps a long caption off both corners of the frame.
        const CellRect previous = clip(CellRect{area.row, area.column + 1, 1, area.width - 2});
        std::string spaced(1, ' ');
        spaced.append(caption).push_back(' ');
        text(area.row, area.column + 1, spaced, CellStyle::Caption, area.width - 2);
        clip(previous);
    }
}

void Canvas::scroll_bar(int row, int column, int length, bool vertical, int position, int total, int page)
{
    if (length <= 0)
        return;
    // The thumb's size and place stand for the part in view.
    const int span = std::max(total, page);
    // With length 10, page 5 and total 20 the thumb takes 10 * 5 / 20 = 2 cells; position 5 of 15
    // puts its start at 8 * 5 / 15 = 2, and position 15 at 8, the far end. If everything fits in
    // the page, the thumb fills the bar. 1LL keeps the products from overflowing int.
    int size = span > 0 ? std::max(1, int(1LL * length * page / span)) : length;
    size = std::min(size, length);
    const int room = std::max(0, span - page);
    const int start = room > 0 ? int(1LL * (length - size) * std::min(position, room) / room) : 0;
    for (int i = 0; i < length; ++i) {
        const int which = i >= start && i < start + size ? thumb : trough;
        put_line_char(vertical ? row + i : row, vertical ? column : column + i, which, CellStyle::Plain);
    }
}

// A cursor outside the clip or the screen is hidden, not moved to the nearest edge.
void Canvas::place_cursor(int row, int column)
{
    if (!visible(row, column)) {
        curs_set(0);
        return;
    }
    curs_set(1);
    move(origin_row_ + row, origin_column_ + column);
}
