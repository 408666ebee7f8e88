/*
 * Checks how one draw_press turns a count into either a number or a word appended to a text. The
 * mode is not an argument: it lives in draw_mode, which the fixture sets to 0 around every test.
 * Word draws read the array, so the tests add words, call build_word_list, switch the mode and
 * only then press. Most rules sit in one table; separate tests cover successive draws, the mode
 * switches and a press that runs out of memory.
 */
#include "draw_rules.h"
#include "large_allocations_fail.h"
#include "word_list_helpers.h"
#include "word_set.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

namespace {

class DrawRules : public FreshWordSet {
protected:
    void SetUp() override
    {
        FreshWordSet::SetUp();
        draw_mode = 0;
    }
    void TearDown() override
    {
        draw_mode = 0;
        FreshWordSet::TearDown();
    }
};

std::string text_of(const CString& text)
{
    // Passing the length keeps any NUL inside the text, so a comparison sees the whole of it.
    return std::string(text.GetString(), std::size_t(text.GetLength()));
}

struct Row {
    const char* name;
    int mode;
    std::vector<const char*> words;  // added in this order
    LONGLONG count;
    std::string text;
    int max_number;
    // Differs from the drawn value, so a press that draws nothing shows as an unchanged result, as
    // in 77 staying 77.
    UINT result;  // before the press
    std::string text_after;
    UINT result_after;
};

const std::string x55(55, 'x');
const std::string x56(56, 'x');

// Added as «ac», «ba», «a», the array is «a», «ba», «ac».
const std::vector<const char*> three = {"ac", "ba", "a"};

// Numbers are the low 32 bits of count, unsigned, modulo max_number, plus 1: 41 % 10 + 1 = 2.
// Words use the same low bits modulo the word count as index: 7 % 3 = 1 gives «ba». A break goes
// before the word once 56 characters stand from the last CR, itself included, or from the start of
// the text: CR, LF and 53 x make 55 and stay, a 54th x breaks.
const Row rows[] = {
    {"number-low-41-max-10", 0, {}, 41, "", 10, 7, "", 2},
    {"number-max-1-always-1", 0, {}, 0x7654321FEDCBA98LL, "", 1, 7, "", 1},
    {"number-high-bits-ignored", 0, {}, (1LL << 32) | 5, "", 3, 7, "", 3},
    {"number-low-0", 0, {}, 0, "", 100109, 7, "", 1},
    {"number-low-read-unsigned", 0, {}, 0x80000001LL, "", 10, 7, "", 10},
    {"number-max-read-unsigned", 0, {}, 5, "", -1, 7, "", 6},
    {"number-result-above-31-bits", 0, {}, 0xFFFFFFFELL, "", -1, 7, "", 4294967295u},
    {"number-max-0-draws-nothing", 0, {}, 41, "", 0, 77, "", 77},
    {"number-leaves-text-alone", 0, three, 41, "keep", 10, 7, "keep", 2},
    {"word-empty-text-low-7", 1, three, 7, "", 10, 9, "ba ", 1},
    {"word-index-read-unsigned", 1, three, 0x80000001LL, "", 10, 9, "a ", 1},
    {"word-max-number-not-used", 1, three, 7, "", 0, 9, "ba ", 1},
    {"word-first-line-55-no-break", 1, three, 7, x55, 10, 9, x55 + "ba ", 1},
    {"word-first-line-56-breaks", 1, three, 7, x56, 10, 9, x56 + "\r\nba ", 1},
    {"word-after-crlf-53-no-break", 1, three, 7, "y\r\n" + std::string(53, 'x'), 10, 9, "y\r\n" + std::string(53, 'x') + "ba ", 1},
    {"word-after-crlf-54-breaks", 1, three, 7, "y\r\n" + std::string(54, 'x'), 10, 9, "y\r\n" + std::string(54, 'x') + "\r\nba ", 1},
    {"word-last-cr-counts", 1, three, 7, "y\r\n" + x56 + "\r\nz", 10, 9, "y\r\n" + x56 + "\r\nzba ", 1},
    {"word-leading-crlf-53-no-break", 1, three, 7, "\r\n" + std::string(53, 'x'), 10, 9, "\r\n" + std::string(53, 'x') + "ba ", 1},
    {"word-leading-crlf-54-breaks", 1, three, 7, "\r\n" + std::string(54, 'x'), 10, 9, "\r\n" + std::string(54, 'x') + "\r\nba ", 1},
    {"word-lone-lf-starts-no-line", 1, three, 7, std::string(30, 'x') + "\n" + std::string(25, 'x'), 10, 9,
     std::string(30, 'x') + "\n" + std::string(25, 'x') + "\r\nba ", 1},
    {"word-no-words-changes-nothing", 1, {}, 7, "abc", 10, 9, "abc", 9},
};

TEST_F(DrawRules, PressFollowsTheRules)
{
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // SetUp runs once for the whole table, so words of the previous row would otherwise stay
        // in the set.
        reset_word_set();
        for (const char* word : row.words)
            add_word(word);
        build_word_list();
        draw_mode = row.mode;
        CString text(row.text.data(), int(row.text.size()));
        UINT result = row.result;
        draw_press(row.count, text, row.max_number, result);
        EXPECT_EQ(text_of(text), row.text_after);
        EXPECT_EQ(result, row.result_after);
        EXPECT_EQ(draw_mode, row.mode);
    }
}

TEST_F(DrawRules, DrawnWordsComeFromTheArrayInOrder)
{
    for (const char* word : three)
        add_word(word);
    build_word_list();
    draw_mode = 1;
    CString text;
    UINT result = 0;
    // Three words and four counts: the indexes run 0, 1, 2 and wrap to 0, so «a» comes twice.
    for (LONGLONG low = 0; low < 4; ++low)
        draw_press(low, text, 0, result);
    EXPECT_EQ(text_of(text), "a ba ac a ");
}

TEST_F(DrawRules, ModeSwitchesSetResultToOne)
{
    UINT result = 42;
    set_word_mode(result);
    EXPECT_EQ(draw_mode, 1);
    EXPECT_EQ(result, 1);
    result = 42;
    set_number_mode(result);
    EXPECT_EQ(draw_mode, 0);
    EXPECT_EQ(result, 1);
}

}  // namespace

namespace {

TEST_F(DrawRules, WordThatDoesNotFitLeavesTextAndResultAsTheyWere)
{
    if (!large_allocations_can_fail)
        GTEST_SKIP() << "AddressSanitizer keeps its own malloc";
    // The line break fits, the word after it not: neither may be added.
    const std::string word(150, 'w');
    add_word(word.c_str());
    build_word_list();
    draw_mode = 1;
    CString text(x56.c_str());
    UINT result = 7;
    {
        // With the break the text has 58 characters, with word and space 209, on either side of
        // this 200. The block ends the failure before the checks and the second press.
        LargeAllocationsFail failing(200);
        EXPECT_THROW(draw_press(0, text, 10, result), std::bad_alloc);
    }
    EXPECT_EQ(text_of(text), x56);
    EXPECT_EQ(result, 7u);
    draw_press(0, text, 10, result);
    EXPECT_EQ(text_of(text), x56 + "\r\n" + word + " ");
    EXPECT_EQ(result, 1u);
}

}  // namespace
