/*
 * Checks how raw bytes become the text a box shows, and how typed text becomes bytes again. Most
 * tests are tables run through a box of several lines and one of a single line, since line breaks
 * and tabs differ between them. The shown form, Unicode or ASCII, is a setting shared by all
 * calls; a guard object switches it for one test and must put it back, or later tests would see
 * the wrong form.
 */
#include <gtest/gtest.h>

#include <span>
#include <string>

#include "shown_text.h"

namespace {

std::string shown(const std::string& bytes, bool multi_line)
{
    // The length is passed on its own, so a zero byte inside the text does not end it.
    return shown_text(bytes.data(), int(bytes.size()), multi_line);
}

// Bytes and how a multi-line and a single-line box show them.
struct ShownRow {
    const char* name;
    std::string bytes;
    std::string multi_line;
    std::string single_line;
};

// Checks each row in both kinds of box, in whichever form is set at the time of the call.
void expect_shown(std::span<const ShownRow> rows)
{
    for (const ShownRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(shown(row.bytes, true), row.multi_line);
        EXPECT_EQ(shown(row.bytes, false), row.single_line);
    }
}

}  // namespace

TEST(ShownText, EveryByteStaysVisibleInItsPlace)
{
    // Some literals are split in two because a hex escape takes every hex digit after it: "\xFFb"
    // would be one escape. Bytes that do not form a valid character are replaced one by one: C0 AF
    // is an overlong slash, ED A0 80 would be the surrogate U+D800 and F4 90 80 80 would be
    // U+110000, just past the last code point. In a multi-line box CR CR LF makes two breaks, a
    // lone CR and then a CR LF pair.
    const ShownRow rows[] = {
        {"ascii-unchanged", "abc", "abc", "abc"},
        {"valid-utf8-unchanged", "\xC3\xBE\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xBE\xE2\x82\xAC\xF0\x9F\x98\x80",
         "\xC3\xBE\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {"invalid-byte-is-one-replacement", "a\xFF" "b", "a\uFFFD" "b", "a\uFFFD" "b"},
        {"cut-sequence-one-replacement-per-byte", "a\xE2\x82", "a\uFFFD\uFFFD", "a\uFFFD\uFFFD"},
        {"cut-sequence-before-ascii", "\xE2\x82" "x", "\uFFFD\uFFFDx", "\uFFFD\uFFFDx"},
        {"overlong-slash", "\xC0\xAF", "\uFFFD\uFFFD", "\uFFFD\uFFFD"},
        {"encoded-surrogate", "\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD", "\uFFFD\uFFFD\uFFFD"},
        {"beyond-unicode", "\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD", "\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"nul-does-not-end-the-text", std::string("a\0b", 3), "a\u2400b", "a\u2400b"},
        {"form-feed", "a\fb", "a\u240Cb", "a\u240Cb"},
        {"escape", "\x1B[2J", "\u241B[2J", "\u241B[2J"},
        {"delete", "a\x7F", "a\u2421", "a\u2421"},
        {"c1-control", "a\xC2\x85" "b", "a\u203985\u203Ab", "a\u203985\u203Ab"},
        {"bidi-override-cannot-reorder", "x\xE2\x80\xAEgnp.exe", "x\u2039RLO\u203Agnp.exe", "x\u2039RLO\u203Agnp.exe"},
        {"bidi-isolate", "\xE2\x81\xA7", "\u2039RLI\u203A", "\u2039RLI\u203A"},
        {"crlf-one-break", "a\r\nb", "a\nb", "a\u240D\u240Ab"},
        {"lf-one-break", "a\nb", "a\nb", "a\u240Ab"},
        {"lone-cr-one-break", "a\rb", "a\nb", "a\u240Db"},
        {"cr-cr-lf-two-breaks", "a\r\r\nb", "a\n\nb", "a\u240D\u240D\u240Ab"},
        {"tab-in-multi-line", "a\tb", "a\tb", "a\u2409b"},
        {"line-separator-named", "a\xE2\x80\xA8" "b", "a\u2039LSEP\u203Ab", "a\u2039LSEP\u203Ab"},
        {"paragraph-separator-named", "a\xE2\x80\xA9" "b", "a\u2039PSEP\u203Ab", "a\u2039PSEP\u203Ab"},
        {"zero-width-space-named", "a\xE2\x80\x8B" "b", "a\u2039ZWSP\u203Ab", "a\u2039ZWSP\u203Ab"},
        {"zero-width-non-joiner-named", "\xE2\x80\x8C", "\u2039ZWNJ\u203A", "\u2039ZWNJ\u203A"},
        {"zero-width-joiner-named", "\xE2\x80\x8D", "\u2039ZWJ\u203A", "\u2039ZWJ\u203A"},
        {"word-joiner-named", "\xE2\x81\xA0", "\u2039WJ\u203A", "\u2039WJ\u203A"},
        {"byte-order-mark-named", "\xEF\xBB\xBFx", "\u2039ZWNBSP\u203Ax", "\u2039ZWNBSP\u203Ax"},
    };
    expect_shown(rows);
}

// Typed text has a bare LF between lines. For a multi-line box each becomes CR LF, also at the end
// of the text, while for a single-line box the bytes pass through unchanged.
TEST(TypedBytes, LinesJoinByCrLfInMultiLineBoxesOnly)
{
    struct Row {
        const char* name;
        std::string typed;
        std::string multi_line;
        std::string single_line;
    };
    const Row rows[] = {
        {"one-line", "abc", "abc", "abc"},
        {"two-lines", "ab\ncd", "ab\r\ncd", "ab\ncd"},
        {"empty-line-between", "a\n\nb", "a\r\n\r\nb", "a\n\nb"},
        {"trailing-break", "a\n", "a\r\n", "a\n"},
        {"utf8-kept-exactly", "\xC3\xBE\n\xE2\x82\xAC", "\xC3\xBE\r\n\xE2\x82\xAC", "\xC3\xBE\n\xE2\x82\xAC"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const CString multi = typed_bytes(row.typed, true);
        const CString single = typed_bytes(row.typed, false);
        // Builds the string from pointer and length, so the whole value is compared and not just
        // the part before a zero byte.
        EXPECT_EQ(std::string(multi.GetString(), std::size_t(multi.GetLength())), row.multi_line);
        EXPECT_EQ(std::string(single.GetString(), std::size_t(single.GetLength())), row.single_line);
    }
}

TEST(ShownText, AFileNameAtTheStartStaysOnOneLine)
{
    // A name made to look like a path, an empty line and an excerpt.
    const std::string name = "/d/real.txt\n\nFAKE EXCERPT START";
    const std::string text = name + "\r\n\r\nline 1\nline 2";
    // The last argument tells how many leading bytes are the file name. Breaks within them are
    // shown as symbols, and those after them are real line breaks again, so a name cannot pass for
    // the text below it.
    const std::string shown = shown_text(text.data(), int(text.size()), true, int(name.size()));
    EXPECT_EQ(shown, "/d/real.txt\u240A\u240AFAKE EXCERPT START\n\nline 1\nline 2");
    EXPECT_EQ(shown_file_name(name), "/d/real.txt\u240A\u240AFAKE EXCERPT START");
    EXPECT_EQ(shown_file_name("a\rb\tc\xE2\x80\xA8"), "a\u240Db\u2409c\u2039LSEP\u203A");
}

TEST(ShownText, ALineBeyondTheLimitIsCutWithAMark)
{
    // Each row's bytes are a line of shown_line_limit - 1 "w" and then the
    // row's own bytes; what follows that line in the shown text is checked.
    struct Row {
        const char* name;
        std::string after_line;
        bool multi_line;
        std::string shown_after_line;
    };
    // The leading line leaves room for one more byte. With "wwww" one "w" is shown and 3 bytes are
    // counted as left out, without the break that follows. In a single-line box a break does not
    // end the line, so "ww\nww" leaves 4. A character that starts within the limit is shown whole
    // even if it runs past it: the first euro sign stays and the second makes up the 3 missing
    // bytes.
    const Row rows[] = {
        {"line-at-the-limit-whole", "w\nx", true, "w\nx"},
        {"one-byte-over-cut", "ww\nx", true, "w\u2026\u2039" "1 more bytes\u203A\nx"},
        {"cut-before-crlf-keeps-the-break", "wwww\r\nx", true, "w\u2026\u20393 more bytes\u203A\nx"},
        {"next-line-counts-afresh", "\nab", true, "\nab"},
        {"single-line-box-cut-to-its-end", "ww\nww", false, "w\u2026\u20394 more bytes\u203A"},
        {"multi-byte-character-never-split", "\xE2\x82\xAC\xE2\x82\xAC", true,
         "\u20AC\u2026\u20393 more bytes\u203A"},
    };
    const std::string line(std::size_t(shown_line_limit) - 1, 'w');
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string shown_line = shown(line + row.after_line, row.multi_line);
        // Stops the test if the long line did not come through whole; substr() below would throw
        // on a text shorter than it.
        ASSERT_EQ(shown_line.compare(0, line.size(), line), 0);
        EXPECT_EQ(shown_line.substr(line.size()), row.shown_after_line);
    }
}

namespace {

// The ASCII form for one test's lifetime.
class InAsciiForm {
public:
    InAsciiForm() { set_shown_form(ShownForm::Ascii); }
    // Sets the Unicode form rather than the one found at the start, so these guards must not be
    // nested.
    ~InAsciiForm() { set_shown_form(ShownForm::Unicode); }
};

}  // namespace

TEST(ShownText, TheAsciiFormShowsControlsAsCaretsAndBytesBeyondAsciiAsTheirCodes)
{
    // A caret form is the control's code with bit 0x40 flipped: 0x1B gives "[", 0 gives "@" and
    // 0x7F gives "?". Bytes from 0x80 up are shown one by one in hex, whether or not they form
    // valid UTF-8.
    const ShownRow rows[] = {
        {"ascii-unchanged", "abc ~", "abc ~", "abc ~"},
        {"escape-caret-bracket", "\x1B[2J", "^[[2J", "^[[2J"},
        {"bell-nul-and-delete", std::string("\a\0\x7F", 3), "^G^@^?", "^G^@^?"},
        {"latin1-byte-its-code", "caf\xE9", "caf<E9>", "caf<E9>"},
        {"utf8-character-its-bytes", "caf\xC3\xA9", "caf<C3><A9>", "caf<C3><A9>"},
        {"c1-control-its-bytes", "\xC2\x9B" "2J", "<C2><9B>2J", "<C2><9B>2J"},
        {"bidi-override-its-bytes", "\xE2\x80\xAE" "x", "<E2><80><AE>x", "<E2><80><AE>x"},
        {"crlf-one-break-or-carets", "a\r\nb", "a\nb", "a^M^Jb"},
        {"tab-kept-or-caret", "a\tb", "a\tb", "a^Ib"},
    };
    InAsciiForm ascii;
    expect_shown(rows);
    const std::string line(std::size_t(shown_line_limit), 'w');
    // The line fills the limit exactly, so both E9 bytes are left out. The mark counts them as 2
    // source bytes, not as the 8 characters their codes would take.
    EXPECT_EQ(shown(line + "\xE9\xE9\nx", true), line + "...<2 more bytes>\nx");
    const std::string name = "/d/a\nb";
    const std::string text = name + "\r\n\r\n\x1B";
    EXPECT_EQ(shown_text(text.data(), int(text.size()), true, int(name.size())), "/d/a^Jb\n\n^[");
}

// Shows the same byte within the guard's scope and after it, so the form must be looked up at each
// call.
TEST(ShownText, TheUnicodeFormComesBack)
{
    {
        InAsciiForm ascii;
        EXPECT_EQ(shown("\x1B", false), "^[");
    }
    EXPECT_EQ(shown("\x1B", false), "\u241B");
}
