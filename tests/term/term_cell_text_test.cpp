/*
 * Checks how text is cut into terminal cells and how wide it comes out, on UTF-8 and on ASCII
 * terminals. The cells helper walks a string through next_cell, and the first test compares the
 * resulting glyphs and widths with a table, while the second checks totals from text_width. Both
 * need the locale that is set during static initialization.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "term_cell_text.h"

namespace {

// Widths come from the locale's character table.
const bool utf8_locale = std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr;

// The loop has no step of its own: next_cell must move pos forward. The running column is passed
// along because a tab's width depends on where it starts.
std::vector<TextCell> cells(const std::string& text, bool utf8)
{
    std::vector<TextCell> out;
    int column = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        out.push_back(next_cell(text, pos, column, utf8));
        column += out.back().width;
    }
    return out;
}

}  // namespace

TEST(CellText, EachCharacterTakesItsCells)
{
    ASSERT_TRUE(utf8_locale);
    struct Row {
        const char* name;
        std::string text;
        bool utf8;
        std::vector<std::pair<std::string, int>> cells;
    };
    // After "abc" the column is 3, so the tab takes 5 cells to reach 8. Escaped bytes take four
    // cells each, hence 12 for three. The literal after \x1B is split because the b would
    // otherwise be read as another hex digit.
    const Row rows[] = {
        {"ascii-one-cell-each", "ab", true, {{"a", 1}, {"b", 1}}},
        {"wide-character-two-cells", "\u4E2Dx", true, {{"\u4E2D", 2}, {"x", 1}}},
        {"control-picture-one-cell", "\u2400", true, {{"\u2400", 1}}},
        {"combining-mark-joins-its-letter", "e\u0301x", true, {{"e\u0301", 1}, {"x", 1}}},
        {"mark-with-nothing-to-join-named", "\u0301a", true, {{"<U+0301>", 8}, {"a", 1}}},
        {"tab-reaches-next-stop", "abc\td", true, {{"a", 1}, {"b", 1}, {"c", 1}, {"     ", 5}, {"d", 1}}},
        {"ascii-terminal-wide-character-its-bytes", "\u4E2D", false, {{"<E4><B8><AD>", 12}}},
        {"ascii-terminal-latin-letter-its-bytes", "a\u00E9", false, {{"a", 1}, {"<C3><A9>", 8}}},
        {"ascii-terminal-stray-byte-its-code", "a\xE9", false, {{"a", 1}, {"<E9>", 4}}},
        {"ascii-terminal-control-caret", "\x1B" "b\x7F", false, {{"^[", 2}, {"b", 1}, {"^?", 2}}},
        {"ascii-terminal-does-not-join-marks", "e\u0301", false, {{"e", 1}, {"<CC><81>", 8}}},
        {"utf8-terminal-control-named", "\x07", true, {{"<U+0007>", 8}}},
        {"unassigned-named", "\U000E0080", true, {{"<U+E0080>", 9}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::pair<std::string, int>> got;
        for (const TextCell& cell : cells(row.text, row.utf8))
            got.emplace_back(cell.glyph, cell.width);
        EXPECT_EQ(got, row.cells);
    }
}

TEST(CellText, WidthIsTheSumOfTheCells)
{
    ASSERT_TRUE(utf8_locale);
    // 1 for the letter and 2 for the wide character make 3, the tab fills up to 8, and b makes 9.
    EXPECT_EQ(text_width("a\u4E2D\tb", true), 9);
    EXPECT_EQ(text_width("a\u4E2D", false), 13);
    EXPECT_EQ(text_width("", true), 0);
}
