#include "platform/cstring.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string bytes_of(const CString& s)
{
    return std::string(s.GetString(), std::size_t(s.GetLength()));
}

TEST(CString, HoldsBytesIncludingNulAndHighBytes)
{
    const char raw[] = {'a', '\0', char(0xE9), '\r', '\n'};
    const CString s(raw, 5);
    EXPECT_EQ(s.GetLength(), 5);
    EXPECT_EQ(s.GetAt(1), '\0');
    EXPECT_EQ(s[2], char(0xE9));
    EXPECT_EQ(bytes_of(s), std::string(raw, 5));
    EXPECT_EQ(s.GetString()[5], '\0');
}

TEST(CString, EmptyStringsAreUsableEverywhere)
{
    CString s;
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_STREQ(s.GetString(), "");
    EXPECT_EQ(s.Compare(""), 0);
    EXPECT_TRUE(s.Right(3).IsEmpty());
    s += "";
    s.Append("x", 0);
    EXPECT_TRUE(s.IsEmpty());
    s = "abc";
    s.Empty();
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_TRUE(CString(nullptr).IsEmpty());
}

TEST(CString, AppendsTextStringsAndCharacters)
{
    CString s("path");
    s += "\r\n\r\n";
    s += CString("bytes");
    s += '!';
    EXPECT_EQ(bytes_of(s), "path\r\n\r\nbytes!");
    EXPECT_EQ(bytes_of(s + " tail"), "path\r\n\r\nbytes! tail");
    EXPECT_EQ(bytes_of(CString("a") + CString("b")), "ab");
}

TEST(CString, AppendingFromItselfSurvivesReallocation)
{
    CString s("0123456789");
    for (int i = 0; i < 8; ++i)
        s += s;
    EXPECT_EQ(s.GetLength(), 10 << 8);
    s.Append(s.GetString() + 3, 4);
    EXPECT_EQ(bytes_of(s.Right(4)), "3456");
}

TEST(CString, PreallocatedStringIsEmptyAndDoesNotMoveWhileFilled)
{
    CString s;
    s.Preallocate(12);
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_STREQ(s.GetString(), "");
    const char* block = s.GetString();
    s += "/work/";
    s += "a.txt!";
    EXPECT_EQ(s.GetString(), block);
    EXPECT_EQ(bytes_of(s), "/work/a.txt!");
    s.Preallocate(4);  // never shrinks
    EXPECT_EQ(bytes_of(s), "/work/a.txt!");
}

TEST(CString, CopiesAndMovesAreIndependent)
{
    CString a("one");
    CString b(a);
    b += "two";
    EXPECT_EQ(bytes_of(a), "one");
    CString c(std::move(b));
    EXPECT_EQ(bytes_of(c), "onetwo");
    a = c;
    c += "!";
    EXPECT_EQ(bytes_of(a), "onetwo");
    a = a;  // self-assignment keeps the text
    EXPECT_EQ(bytes_of(a), "onetwo");
}

TEST(CString, RightTakesTheTailOrTheWhole)
{
    const CString s("abcdef");
    EXPECT_EQ(bytes_of(s.Right(2)), "ef");
    EXPECT_EQ(bytes_of(s.Right(6)), "abcdef");
    EXPECT_EQ(bytes_of(s.Right(60)), "abcdef");
    EXPECT_TRUE(s.Right(0).IsEmpty());
}

TEST(CString, CompareIsByteWiseAndCaseSensitive)
{
    const struct {
        const char* name;
        const char* a;
        const char* b;
        int expected;
    } rows[] = {
        {"equal", "word", "word", 0},
        {"case-differs", "The", "the", -1},
        {"prefix-sorts-first", "ab", "abc", -1},
        {"longer-sorts-after", "abc", "ab", 1},
        {"high-byte-sorts-after-ascii", "\xE9", "z", 1},
        {"empty-vs-text", "", "a", -1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CString(row.a).Compare(row.b), row.expected);
        EXPECT_EQ(CString(row.a).Compare(CString(row.b)), row.expected);
    }
}

}  // namespace
