/*
 * Checks a text-editing model by its state alone, with no screen drawn: text, cursor, selection,
 * change tracking, scrolling and soft wrapping. A test sets the text, sends it the calls that keys
 * or clicks would make, then compares what the model reports. The cursor, selection and scroll
 * position carry over from call to call, so within a test each step builds on the one before.
 * Positions count from 0, and columns are screen cells, not bytes.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <functional>
#include <string>

#include "term_edit_model.h"

namespace {

// Runs before main, so the locale is in place when the tests start. It is null where the system
// lacks C.UTF-8; asserting on it reports that cause instead of a string of wrong widths.
const bool utf8_locale = std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr;

// One editing case: the expected line and column are the cursor's after the edit. A wide character
// counts as two cells, and a tab reaches to the next stop, so stepping over a leading one gives
// column 8.
struct Row {
    const char* name;
    bool multi_line;
    std::string initial;
    std::function<void(EditModel&)> edit;
    std::string text;
    int line;
    int column;
};

}  // namespace

TEST(EditModel, EditingKeys)
{
    ASSERT_TRUE(utf8_locale);
    // These rely on the cursor standing at 0, 0 after set_text. In the goal-column case, End gives
    // column 4, the one-letter line holds the cursor at 1, and the next Down returns to 4. The
    // read-only case ends at column 2 because select_all still moves the cursor to the end.
    const Row rows[] = {
        {"typing-at-start", true, "bc", [](EditModel& m) { m.type("a"); }, "abc", 0, 1},
        {"end-then-type", true, "ab\ncd", [](EditModel& m) { m.end(); m.type("!"); }, "ab!\ncd", 0, 3},
        {"newline-splits-line", true, "abcd", [](EditModel& m) { m.right(); m.right(); m.type("\n"); },
         "ab\ncd", 1, 0},
        {"newline-dropped-single-line", false, "ab", [](EditModel& m) { m.end(); m.type("x\ny"); }, "abxy", 0, 4},
        {"backspace-joins-lines", true, "ab\ncd", [](EditModel& m) { m.down(); m.backspace(); }, "abcd", 0, 2},
        {"backspace-at-start-nothing", true, "ab", [](EditModel& m) { m.backspace(); }, "ab", 0, 0},
        {"delete-joins-next-line", true, "ab\ncd", [](EditModel& m) { m.end(); m.erase_forward(); }, "abcd", 0, 2},
        {"backspace-whole-wide-char", true, "a\u4E2D", [](EditModel& m) { m.end(); m.backspace(); }, "a", 0, 1},
        {"delete-char-with-its-mark", true, "e\u0301x", [](EditModel& m) { m.erase_forward(); }, "x", 0, 0},
        {"right-over-wide-char", true, "\u4E2Dx", [](EditModel& m) { m.right(); }, "\u4E2Dx", 0, 2},
        {"right-wraps-to-next-line", true, "a\nb", [](EditModel& m) { m.right(); m.right(); }, "a\nb", 1, 0},
        {"left-wraps-to-line-end", true, "ab\nc", [](EditModel& m) { m.down(); m.left(); }, "ab\nc", 0, 2},
        {"down-keeps-goal-column", true, "abcd\na\nabcd",
         [](EditModel& m) { m.end(); m.down(); m.down(); }, "abcd\na\nabcd", 2, 4},
        {"down-stops-at-last-line", true, "a\nb", [](EditModel& m) { m.down(); m.down(); }, "a\nb", 1, 0},
        {"page-down-moves-rows", true, "0\n1\n2\n3\n4", [](EditModel& m) { m.page_down(3); }, "0\n1\n2\n3\n4", 3, 0},
        {"page-up-stops-at-top", true, "0\n1\n2", [](EditModel& m) { m.down(); m.page_up(5); }, "0\n1\n2", 0, 0},
        {"home-and-end", true, "abc", [](EditModel& m) { m.end(); m.home(); m.type(">"); }, ">abc", 0, 1},
        {"typing-replaces-selection", true, "ab\ncd", [](EditModel& m) { m.select_all(); m.type("x"); }, "x", 0, 1},
        {"backspace-removes-selection", true, "ab", [](EditModel& m) { m.select_all(); m.backspace(); }, "", 0, 0},
        {"moving-drops-selection", true, "ab", [](EditModel& m) { m.select_all(); m.home(); m.type("x"); }, "xab", 0, 1},
        {"read-only-keeps-text", true, "ab",
         [](EditModel& m) { m.type("x"); m.backspace(); m.erase_forward(); m.select_all(); m.type("y"); }, "ab", 0, 2},
        {"tab-column-counts-to-stop", true, "\tx", [](EditModel& m) { m.right(); }, "\tx", 0, 8},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Read-only is switched on by the row's name, so renaming that row also changes what it
        // tests.
        EditModel model(row.multi_line, std::string(row.name) == "read-only-keeps-text", true);
        model.set_text(row.initial);
        row.edit(model);
        EXPECT_EQ(model.text(), row.text);
        EXPECT_EQ(model.cursor_line(), row.line);
        EXPECT_EQ(model.cursor_column(), row.column);
    }
}

TEST(EditModel, ChangedOnlyByTheUser)
{
    EditModel model(true, false, true);
    model.set_text("abc");
    model.end();
    model.select_all();
    EXPECT_FALSE(model.modified());
    // Drops the selection first; otherwise the "x" would replace "abc" instead of following it,
    // and one backspace could not bring the set text back.
    model.end();
    model.type("x");
    EXPECT_TRUE(model.modified());
    // Undone by hand: what was set shows again.
    const unsigned changes = model.changes();
    model.backspace();
    EXPECT_FALSE(model.modified());
    // The counter goes up even when an edit restores the set text, so it tells that something
    // changed, while modified() tells whether the text differs.
    EXPECT_EQ(model.changes(), changes + 1);
    model.select_all();
    model.type("y");
    EXPECT_TRUE(model.modified());
    model.set_text("abc");
    EXPECT_FALSE(model.modified());
}

TEST(EditModel, SelectionIsTheWholeText)
{
    // Read-only, since selecting and reading the selection must work there too.
    EditModel model(true, true, true);
    model.set_text("ab\ncd");
    EXPECT_EQ(model.selected_text(), "");
    model.select_all();
    EXPECT_EQ(model.selected_text(), "ab\ncd");
}

TEST(EditModel, ViewFollowsTheCursor)
{
    EditModel model(true, false, true);
    model.set_text("0\n1\n2\n3\n4\n5\n6\n7\n8\n9\n0123456789abcdef");
    model.page_down(10);
    model.end();
    model.keep_cursor_in_view(4, 8);
    EXPECT_EQ(model.top_line(), 7);
    EXPECT_EQ(model.left_column(), 9);
    model.home();
    model.keep_cursor_in_view(4, 8);
    EXPECT_EQ(model.left_column(), 0);
    model.scroll(-100, 4);
    EXPECT_EQ(model.top_line(), 0);
    model.scroll(100, 4);
    EXPECT_EQ(model.top_line(), 7);
    EXPECT_EQ(model.widest_line(), 16);
    model.type("\u4E2D");
    EXPECT_EQ(model.widest_line(), 18);
    model.select_all();
    model.type("ab");
    // The width must shrink as well as grow: 16 cells, 18 with the wide character, then 2 once
    // everything is replaced.
    EXPECT_EQ(model.widest_line(), 2);
}

TEST(EditModel, AWrappingBoxBreaksLinesAfterBlanks)
{
    ASSERT_TRUE(utf8_locale);
    struct Row {
        const char* name;
        std::string line;
        std::vector<std::size_t> starts;
    };
    // Rows are 10 cells wide. In the second case "world again" needs 11, so the break falls after
    // "world ", at 12. In the fourth, nine letters leave one cell, too few for the wide character,
    // which starts the next row at 9.
    const Row rows[] = {
        {"fits-on-one-row", "short", {0}},
        {"breaks-after-the-last-blank", "hello world again", {0, 6, 12}},
        {"word-longer-than-a-row-is-cut", "abcdefghijklmnop", {0, 10}},
        {"wide-character-not-split", "abcdefghi\u4E2D", {0, 9}},
        {"blank-at-the-edge-stays", "abcdefghi jk", {0, 10}},
        {"blank-past-the-edge-hangs", "abcdefghij kl", {0, 11}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EditModel model(true, false, true);
        model.set_wrap(10);
        model.set_text(row.line);
        EXPECT_EQ(model.row_starts(0), row.starts);
    }
}

TEST(EditModel, TheCursorOfAWrappingBoxStandsInItsRow)
{
    EditModel model(true, false, true);
    model.set_wrap(10);
    model.set_text("one\nhello world again\nlast");
    model.down();
    model.end();
    // Line 0 takes a row, line 1 three: the end of line 1 is row 3, cell 5.
    EXPECT_EQ(model.cursor_cell(), (std::pair{3, 5}));
    model.keep_cursor_in_view(2, 10);
    EXPECT_EQ(model.top_line(), 1);
    EXPECT_EQ(model.cursor_cell(), (std::pair{2, 5}));
    // A click on the second row of line 1, cell 2: "world" after "wo".
    model.place_in_view(1, 2);
    model.type("|");
    EXPECT_EQ(model.text(), "one\nhello wo|rld again\nlast");
    // Past a wrapped row's end the cursor stays on that row.
    model.place_in_view(0, 9);
    // The end of "hello " and the start of the next row are the same place in the text, so
    // clamping to the row's length alone could show the cursor on row 1.
    EXPECT_EQ(model.cursor_cell().first, 0);
    // Up and Down move by rows: from "wo|rld" (row 1 of the view, cell 2)
    // down to "again" and on to "last", keeping the cell.
    model.place_in_view(1, 2);
    model.down();
    EXPECT_EQ(model.cursor_cell(), (std::pair{2, 2}));
    model.down();
    EXPECT_EQ(model.cursor_line(), 2);
    EXPECT_EQ(model.cursor_column(), 2);
    model.page_up(3);
    EXPECT_EQ(model.cursor_cell(), (std::pair{0, 2}));
    EXPECT_EQ(model.cursor_line(), 1);
}
