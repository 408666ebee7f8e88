/*
 * Holds the text of an edit box as lines, with a cursor kept as a line and a byte offset, and a
 * scrolled view of them. Editing methods change the lines and then call changed(), which compares
 * the text with what set_text() last stored. Columns and offsets are turned into each other
 * through next_cell() and text_width(), so cursor steps match the cells those count. Bringing the
 * cursor back into view is a separate step, keep_cursor_in_view(), left to the caller.
 */
#include "edit_model.h"

#include <algorithm>

#include "cell_text.h"

EditModel::EditModel(bool multi_line, bool read_only, bool utf8_terminal)
    : multi_line_(multi_line), read_only_(read_only), utf8_(utf8_terminal)
{
}

// A single-line box skips the split and keeps everything in one line. Even empty text gives one
// line, which the cursor methods rely on. changes_ is left alone, so setting text does not count
// as an edit.
void EditModel::set_text(std::string_view shown)
{
    lines_.clear();
    std::size_t start = 0;
    for (std::size_t i = 0; multi_line_ && i < shown.size(); ++i) {
        if (shown[i] == '\n') {
            lines_.emplace_back(shown.substr(start, i - start));
            start = i + 1;
        }
    }
    lines_.emplace_back(shown.substr(start));
    set_ = text();
    line_ = 0;
    offset_ = 0;
    goal_column_ = -1;
    selected_ = false;
    modified_ = false;
    top_ = 0;
    left_ = 0;
    widest_ = -1;
}

std::string EditModel::text() const
{
    std::string joined;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (i)
            joined += '\n';
        joined += lines_[i];
    }
    return joined;
}

// The selection covers the whole text, so deleting it leaves one empty line rather than none.
// Read-only is not checked here; the callers do that.
void EditModel::delete_selection()
{
    if (!selected_)
        return;
    lines_.assign(1, std::string());
    line_ = 0;
    offset_ = 0;
    selected_ = false;
    changed();
}

// Splits the input at line breaks; a single-line box drops them and joins the pieces. Typing
// "a\nb" into "xy" at offset 1 of a multi-line box gives the lines "xa" and "by", with the cursor
// at offset 1 of the second.
void EditModel::type(std::string_view utf8)
{
    if (read_only_)
        return;
    delete_selection();
    for (std::size_t start = 0; start <= utf8.size();) {
        std::size_t newline = utf8.find('\n', start);
        const std::string_view piece = utf8.substr(start, newline == std::string_view::npos ? newline : newline - start);
        lines_[std::size_t(line_)].insert(offset_, piece);
        offset_ += piece.size();
        if (newline == std::string_view::npos)
            break;
        if (multi_line_) {
            std::string& current = lines_[std::size_t(line_)];
            // The tail is copied out first, because the insert below may reallocate lines_ and
            // leave current dangling.
            std::string rest = current.substr(offset_);
            current.erase(offset_);
            lines_.insert(lines_.begin() + line_ + 1, std::move(rest));
            ++line_;
            offset_ = 0;
        }
        start = newline + 1;
    }
    changed();
    moved();
}

void EditModel::backspace()
{
    if (read_only_)
        return;
    if (selected_) {
        delete_selection();
        return;
    }
    if (offset_ == 0) {
        if (line_ == 0)
            return;
        std::string& previous = lines_[std::size_t(line_ - 1)];
        offset_ = previous.size();
        previous += lines_[std::size_t(line_)];
        lines_.erase(lines_.begin() + line_);
        --line_;
    } else {
        // left() puts offset_ at the start of the previous cell, so a character goes together with
        // its marks.
        const std::size_t end = offset_;
        left();
        lines_[std::size_t(line_)].erase(offset_, end - offset_);
    }
    changed();
    moved();
}

void EditModel::erase_forward()
{
    if (read_only_)
        return;
    if (selected_) {
        delete_selection();
        return;
    }
    std::string& current = lines_[std::size_t(line_)];
    if (offset_ == current.size()) {
        if (line_ + 1 >= line_count())
            return;
        current += lines_[std::size_t(line_ + 1)];
        lines_.erase(lines_.begin() + line_ + 1);
    } else {
        std::size_t next = offset_;
        // Column 0 will do: it affects only a tab's width, not how many bytes the cell spans.
        next_cell(current, next, 0, utf8_);
        current.erase(offset_, next - offset_);
    }
    changed();
    moved();
}

void EditModel::changed()
{
    ++changes_;
    widest_ = -1;
    // text() puts a line break between lines, hence size() - 1. Comparing lengths first saves
    // joining the lines when they differ.
    std::size_t length = lines_.size() - 1;
    for (const std::string& line : lines_)
        length += line.size();
    modified_ = length != set_.size() || text() != set_;
}

void EditModel::moved()
{
    selected_ = false;
    goal_column_ = -1;
}

// Cells are the unit of movement, so a character and the marks that join
// it move as one.
void EditModel::left()
{
    if (offset_ == 0) {
        if (line_ > 0) {
            --line_;
            offset_ = lines_[std::size_t(line_)].size();
        }
    } else {
        // One column back falls inside the previous cell whatever its width, and
        // offset_at_column() rounds that down to the cell's start.
        offset_ = offset_at_column(line_, cursor_column() - 1);
    }
    moved();
}

void EditModel::right()
{
    const std::string& current = lines_[std::size_t(line_)];
    if (offset_ == current.size()) {
        if (line_ + 1 < line_count()) {
            ++line_;
            offset_ = 0;
        }
    } else {
        next_cell(current, offset_, column_of(line_, offset_), utf8_);
    }
    moved();
}

void EditModel::up()
{
    page_up(1);
}

void EditModel::down()
{
    page_down(1);
}

void EditModel::home()
{
    offset_ = 0;
    moved();
}

void EditModel::end()
{
    offset_ = lines_[std::size_t(line_)].size();
    moved();
}

void EditModel::page_up(int rows)
{
    // The goal column outlives short lines: going down from column 5 through a line of 2 cells
    // lands on column 2, then on 5 again. moved() would clear it, so it is not called.
    const int goal = goal_column_ < 0 ? cursor_column() : goal_column_;
    line_ = std::max(0, line_ - std::max(1, rows));
    offset_ = offset_at_column(line_, goal);
    selected_ = false;
    goal_column_ = goal;
}

void EditModel::page_down(int rows)
{
    const int goal = goal_column_ < 0 ? cursor_column() : goal_column_;
    line_ = std::min(line_count() - 1, line_ + std::max(1, rows));
    offset_ = offset_at_column(line_, goal);
    selected_ = false;
    goal_column_ = goal;
}

void EditModel::place(int line, int column)
{
    line_ = std::clamp(line, 0, line_count() - 1);
    offset_ = offset_at_column(line_, std::max(0, column));
    moved();
}

void EditModel::scroll(int lines, int rows)
{
    top_ = std::clamp(top_ + lines, 0, std::max(0, line_count() - rows));
}

void EditModel::select_all()
{
    selected_ = true;
    line_ = line_count() - 1;
    offset_ = lines_.back().size();
}

std::string EditModel::selected_text() const
{
    return selected_ ? text() : std::string();
}

void EditModel::keep_cursor_in_view(int rows, int columns)
{
    rows = std::max(1, rows);
    columns = std::max(1, columns);
    if (line_ < top_)
        top_ = line_;
    else if (line_ >= top_ + rows)
        top_ = line_ - rows + 1;
    const int column = cursor_column();
    if (column < left_)
        left_ = column;
    else if (column >= left_ + columns)
        left_ = column - columns + 1;
}

int EditModel::cursor_column() const
{
    return column_of(line_, offset_);
}

int EditModel::widest_line() const
{
    // -1 marks the width as unknown; set_text() and changed() put it back to that.
    if (widest_ < 0) {
        widest_ = 0;
        for (const std::string& text : lines_)
            widest_ = std::max(widest_, text_width(text, utf8_));
    }
    return widest_;
}

// A column inside a wide character or a tab gives the offset of its start, and one past the end
// gives the line's size. In "a\tb" column 5 gives offset 1, as the tab spans columns 1 to 7.
std::size_t EditModel::offset_at_column(int line, int column) const
{
    const std::string& text = lines_[std::size_t(line)];
    std::size_t pos = 0;
    int at = 0;
    while (pos < text.size()) {
        std::size_t next = pos;
        const int width = next_cell(text, next, at, utf8_).width;
        if (at + width > column)
            break;
        at += width;
        pos = next;
    }
    return pos;
}

int EditModel::column_of(int line, std::size_t offset) const
{
    const std::string_view text = std::string_view(lines_[std::size_t(line)]).substr(0, offset);
    return text_width(text, utf8_);
}
