// The text of one edit box in the terminal and the user's editing of it:
// lines, the cursor, a whole-text selection, and the part of the text in
// view. A box that wraps shows each line over as many rows as it takes,
// broken after a blank where one is, and Up and Down move by rows. It
// holds the shown text (UTF-8, lines split at "\n"), never the box's bytes:
// those stay with the window. It draws nothing.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

class EditModel {
public:
    EditModel(bool multi_line, bool read_only, bool utf8_terminal);

    // Replaces the text; the cursor goes to its start, the view to the top,
    // and the box counts as unchanged.
    void set_text(std::string_view shown);
    // The lines joined by "\n".
    std::string text() const;
    // Whether the text differs from what was last set: edits that were all
    // undone by hand leave it unmodified.
    bool modified() const { return modified_; }
    // Counts the user's changes, so that a caller can tell whether a key
    // changed the text.
    unsigned changes() const { return changes_; }
    bool read_only() const { return read_only_; }

    // Typed text replaces the selection; "\n" starts a new line in a
    // multi-line box and is dropped from a single-line one. Nothing changes
    // in a read-only box.
    void type(std::string_view utf8);
    void backspace();
    void erase_forward();

    void left();
    void right();
    void up();
    void down();
    void home();
    void end();
    void page_up(int rows);
    void page_down(int rows);
    // Moves the view (the mouse wheel) without moving the cursor.
    void scroll(int lines, int rows);

    void select_all();
    bool has_selection() const { return selected_; }
    // The selected text, lines joined by "\n"; empty without a selection.
    std::string selected_text() const;

    // Wraps lines at that many cells from now on (a multi-line box without
    // ES_AUTOHSCROLL); 0: lines scroll sideways instead.
    void set_wrap(int columns);
    // Where the line's rows start: byte offsets, the first 0.
    std::vector<std::size_t> row_starts(int line) const;
    // The cursor's row below the first line shown and its cell in that row.
    std::pair<int, int> cursor_cell() const;
    // The cursor to the cell nearest a row below the first line shown and a
    // cell of it (a click).
    void place_in_view(int row, int column);

    // The view: the first line and the first column shown, kept so that the
    // cursor is inside rows x columns.
    void keep_cursor_in_view(int rows, int columns);
    int top_line() const { return top_; }
    int left_column() const { return left_; }

    int line_count() const { return int(lines_.size()); }
    std::string_view line(int index) const { return lines_[std::size_t(index)]; }
    int cursor_line() const { return line_; }
    // The cursor's column in cells.
    int cursor_column() const;
    // The widest line in cells (for the horizontal scroll bar), measured
    // when the text was set and widened by the edits since.
    int widest_line() const;

private:
    // The byte offset in the line that a cell column falls in.
    std::size_t offset_at_column(int line, int column) const;
    int column_of(int line, std::size_t offset) const;
    void move_rows(int step);
    void place_in_row(int line, const std::vector<std::size_t>& starts, std::size_t index, int column);
    void delete_selection();
    void moved();
    void changed();

    bool multi_line_;
    bool read_only_;
    bool utf8_;
    std::vector<std::string> lines_{1};
    int line_ = 0;
    std::size_t offset_ = 0;  // the cursor, as a byte offset in its line
    int goal_column_ = -1;    // kept across up and down; -1: the cursor's own
    bool selected_ = false;
    bool modified_ = false;
    unsigned changes_ = 0;
    std::string set_;  // the text as last set
    int wrap_ = 0;
    int top_ = 0;
    int left_ = 0;
    mutable int widest_ = -1;  // -1: not measured since the last change
};
