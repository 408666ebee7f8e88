#include <gtest/gtest.h>

#include <string>

#include "shown_text.h"

namespace {

std::string shown(const std::string& bytes, bool multi_line)
{
    return shown_text(bytes.data(), int(bytes.size()), multi_line);
}

}  // namespace

TEST(ShownText, EveryByteStaysVisibleInItsPlace)
{
    struct Row {
        const char* name;
        std::string bytes;
        std::string multi_line;
        std::string single_line;
    };
    const Row rows[] = {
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
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(shown(row.bytes, true), row.multi_line);
        EXPECT_EQ(shown(row.bytes, false), row.single_line);
    }
}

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
        EXPECT_EQ(std::string(multi.GetString(), std::size_t(multi.GetLength())), row.multi_line);
        EXPECT_EQ(std::string(single.GetString(), std::size_t(single.GetLength())), row.single_line);
    }
}
