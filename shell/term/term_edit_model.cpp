/*
 * Holds the text as a vector of UTF-8 lines, with the cursor as a line index and a byte offset,
 * and converts between cell columns and offsets as the cursor moves. Editing methods alter lines_
 * and then call changed(), which compares the result with the text last set, while moved() drops
 * the selection and the remembered column. Wrapped rows are not stored: row_starts() works them
 * out afresh for movement, clicks and scrolling. Cursor moves leave top_ and left_ alone, so
 * keep_cursor_in_view() has to run before the view is drawn.
 */
#include "term_edit_model.h"

#include <algorithm>

#include "term_cell_text.h"

EditModel::EditModel(bool multi_line, bool read_only, bool utf8_terminal)
    : multi_line_(multi_line), read_only_(read_only), utf8_(utf8_terminal)
{
}

// Everything that can fail (the copies) comes before anything changes, so a
// text too large for memory leaves the box as it was.
void EditModel::set_text(std::string_view shown)
{
    // Only a multi-line box is split; a single-line one keeps the whole text, any "\n" included,
    // as its one line. The piece after the last "\n" is added even when empty, so lines_ never
    // ends up without a line: "ab\n" gives "ab" and "".
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; multi_line_ && i < shown.size(); ++i) {
        if (shown[i] == '\n') {
            lines.emplace_back(shown.substr(start, i - start));
            start = i + 1;
        }
    }
    lines.emplace_back(shown.substr(start));
    std::string set(shown);
    lines_.swap(lines);
    set_.swap(set);
    line_ = 0;
    offset_ = 0;
    goal_column_ = -1;
    selected_ = false;
    modified_ = false;
    top_ = 0;
    left_ = 0;
    // The width is left unmeasured until widest_line() asks for it. changes_ is not touched, since
    // it counts the user's edits and not a text set by the program.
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

void EditModel::delete_selection()
{
    if (!selected_)
        return;
    // A selection is the whole text, so deleting it leaves one empty line. It must not leave none:
    // the other methods index lines_[line_] without a check.
    lines_.assign(1, std::string());
    line_ = 0;
    offset_ = 0;
    selected_ = false;
    widest_ = 0;
    changed();
}

void EditModel::type(std::string_view utf8)
{
    if (read_only_)
        return;
    // With a selection this already counts a change, and changed() below counts another, so
    // callers of changes() should test for a difference and not for a step of one.
    delete_selection();
    // Typing "ab\ncd" between X and Y of "XY" gives "Xab" and "cdY" with the cursor after "cd"; a
    // single-line box skips the split and gets "XabcdY".
    for (std::size_t start = 0; start <= utf8.size();) {
        std::size_t newline = utf8.find('\n', start);
        const std::string_view piece = utf8.substr(start, newline == std::string_view::npos ? newline : newline - start);
        lines_[std::size_t(line_)].insert(offset_, piece);
        offset_ += piece.size();
        if (newline == std::string_view::npos)
            break;
        if (multi_line_) {
            std::string& current = lines_[std::size_t(line_)];
            // The tail is copied out before the insertion, which may move the lines in memory and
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
        // Taken before the lines are joined, so that the cursor lands on the seam: "ab" and "cd"
        // become "abcd" with offset 2.
        offset_ = previous.size();
        previous += lines_[std::size_t(line_)];
        lines_.erase(lines_.begin() + line_);
        --line_;
    } else {
        // left() steps back one whole cell, and the bytes between the two positions go, so a
        // character is never cut in the middle.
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
        // Only the byte length of the cell matters here, so column 0 is passed and the returned
        // width is ignored.
        std::size_t next = offset_;
        next_cell(current, next, 0, utf8_);
        current.erase(offset_, next - offset_);
    }
    changed();
    moved();
}

// Compared line by line, so that no copy of a large text is made on a key.
void EditModel::changed()
{
    ++changes_;
    // Only the cursor's line changed, or it and the one before split or
    // joined: measuring them keeps a key's cost to its line. A line that got
    // shorter leaves the widest as it was until the text is set again.
    if (widest_ >= 0) {
        widest_ = std::max(widest_, text_width(lines_[std::size_t(line_)], utf8_));
        if (line_ > 0)
            widest_ = std::max(widest_, text_width(lines_[std::size_t(line_ - 1)], utf8_));
    }
    // at is where the line would begin in set_. For "ab\ncd" the first line ends at 2, where a
    // "\n" must stand, and the last must end at 5, the size of set_; any mismatch stops the loop.
    std::size_t at = 0;
    modified_ = false;
    for (std::size_t i = 0; i < lines_.size() && !modified_; ++i) {
        const std::string& line = lines_[i];
        const bool last = i + 1 == lines_.size();
        const std::size_t end = at + line.size();
        // The length test must come first: compare() throws when at lies past the end of set_.
        if (end > set_.size() || set_.compare(at, line.size(), line) != 0)
            modified_ = true;
        else
            modified_ = last ? end != set_.size() : end == set_.size() || set_[end] != '\n';
        at += line.size() + 1;
    }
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
        // Aiming one column back also works for a wide character: from column 5, after a cell
        // covering 3 and 4, the target 4 falls inside it and the offset goes to its start.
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
    move_rows(-std::max(1, rows));
}

void EditModel::page_down(int rows)
{
    move_rows(std::max(1, rows));
}

// By lines, or by rows where lines wrap; the column aimed at is kept across
// moves, so that passing a short line or row does not lose it.
void EditModel::move_rows(int step)
{
    if (wrap_ <= 0) {
        // From column 10, moving down to a line of 4 cells puts the cursor at 4 but keeps 10 as
        // the goal, so the next long line gets it back at 10.
        const int goal = goal_column_ < 0 ? cursor_column() : goal_column_;
        line_ = std::clamp(line_ + step, 0, line_count() - 1);
        offset_ = offset_at_column(line_, goal);
        selected_ = false;
        goal_column_ = goal;
        return;
    }
    const int goal = goal_column_ < 0 ? cursor_cell().second : goal_column_;
    std::vector<std::size_t> starts = row_starts(line_);
    int index = int(starts.size()) - 1;
    // The cursor's row is the last one starting at or before its offset. An offset on a boundary
    // therefore belongs to the lower row.
    while (index > 0 && starts[std::size_t(index)] > offset_)
        --index;
    int line = line_;
    // Each step goes to the next row of the same line, or to the first row of the next line; at
    // the end of the text the remaining steps do nothing.
    for (; step > 0; --step) {
        if (index + 1 < int(starts.size())) {
            ++index;
        } else if (line + 1 < line_count()) {
            starts = row_starts(++line);
            index = 0;
        }
    }
    for (; step < 0; ++step) {
        if (index > 0) {
            --index;
        } else if (line > 0) {
            starts = row_starts(--line);
            index = int(starts.size()) - 1;
        }
    }
    place_in_row(line, starts, std::size_t(index), goal);
    goal_column_ = goal;
}

void EditModel::place_in_row(int line, const std::vector<std::size_t>& starts, std::size_t index, int column)
{
    const std::size_t start = starts[index];
    const std::size_t end = index + 1 < starts.size() ? starts[index + 1] : lines_[std::size_t(line)].size();
    line_ = line;
    offset_ = std::min(end, offset_at_column(line, column_of(line, start) + std::max(0, column)));
    // A wrapped row's end is where the next row starts: stay on this one.
    if (offset_ == end && index + 1 < starts.size() && end > start)
        offset_ = offset_at_column(line, column_of(line, end) - 1);
    selected_ = false;
}

void EditModel::set_wrap(int columns)
{
    wrap_ = std::max(0, columns);
    left_ = 0;
}

std::vector<std::size_t> EditModel::row_starts(int line) const
{
    std::vector<std::size_t> starts{0};
    if (wrap_ <= 0)
        return starts;
    const std::string& text = lines_[std::size_t(line)];
    int used = 0;
    std::size_t after_blank = 0;  // where a row may break: after the last blank
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t start = pos;
        const int width = next_cell(text, pos, used, utf8_).width;
        // A blank past the edge hangs there: the row breaks after it.
        if (used + width > wrap_ && text[start] == ' ') {
            // A blank that ends the line opens no further row, which would be empty.
            if (pos < text.size())
                starts.push_back(pos);
            used = 0;
            after_blank = pos;
            continue;
        }
        // With wrap 8, "one three" overflows at the final "e" and breaks after the blank, at 4.
        // Without a blank in the row it breaks before the character that overflows. The test on
        // used keeps a cell wider than the whole row from leaving an empty row before it.
        if (used > 0 && used + width > wrap_) {
            const std::size_t row_start = after_blank > starts.back() ? after_blank : start;
            starts.push_back(row_start);
            used = text_width(std::string_view(text).substr(row_start, start - row_start), utf8_);
            after_blank = row_start;
        }
        used += width;
        if (text[start] == ' ')
            after_blank = pos;
    }
    return starts;
}

std::pair<int, int> EditModel::cursor_cell() const
{
    if (wrap_ <= 0)
        return {line_ - top_, cursor_column() - left_};
    // Rows are counted down from top_, so the result is meaningful only while line_ is not above
    // top_.
    int row = 0;
    for (int line = top_; line < line_; ++line)
        row += int(row_starts(line).size());
    const std::vector<std::size_t> starts = row_starts(line_);
    std::size_t index = starts.size() - 1;
    while (index > 0 && starts[index] > offset_)
        --index;
    const std::string_view text(lines_[std::size_t(line_)]);
    return {row + int(index), text_width(text.substr(starts[index], offset_ - starts[index]), utf8_)};
}

void EditModel::place_in_view(int row, int column)
{
    if (wrap_ <= 0) {
        line_ = std::clamp(top_ + row, 0, line_count() - 1);
        offset_ = offset_at_column(line_, std::max(0, left_ + column));
        moved();
        return;
    }
    int line = top_;
    // Takes off the rows of each line passed: if the first line shown has 3 rows, row 4 is the
    // second row of the next line. A row below the text ends up in the last line's last row.
    for (; line + 1 < line_count(); ++line) {
        const int rows = int(row_starts(line).size());
        if (row < rows)
            break;
        row -= rows;
    }
    const std::vector<std::size_t> starts = row_starts(line);
    place_in_row(line, starts, std::size_t(std::clamp(row, 0, int(starts.size()) - 1)), column);
    moved();
}

void EditModel::scroll(int lines, int rows)
{
    // The last line stays at the bottom at the furthest: 10 lines in 4 rows allow a top of 6 at
    // most.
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
    if (wrap_ > 0) {
        // This must precede the loop, because cursor_cell() counts no rows for lines above top_.
        if (line_ < top_)
            top_ = line_;
        while (top_ < line_ && cursor_cell().first >= rows)
            ++top_;
        return;
    }
    if (line_ < top_)
        top_ = line_;
    else if (line_ >= top_ + rows)
        top_ = line_ - rows + 1;
    // In 10 columns with left_ at 0, a cursor at column 12 moves left_ to 3 and shows in the last
    // cell.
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
    if (widest_ < 0) {
        widest_ = 0;
        for (const std::string& text : lines_)
            widest_ = std::max(widest_, text_width(text, utf8_));
    }
    return widest_;
}

std::size_t EditModel::offset_at_column(int line, int column) const
{
    const std::string& text = lines_[std::size_t(line)];
    std::size_t pos = 0;
    int at = 0;
    while (pos < text.size()) {
        std::size_t next = pos;
        const int width = next_cell(text, next, at, utf8_).width;
        // A cell that would reach past the column is not entered, so the result is a cell's start
        // or the line's end. A negative column gives 0.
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
