/*
 * Checks the string class through its public calls, comparing contents by length so that embedded
 * NULs count. The first tests cover plain values: construction, appending, copying, tails and
 * comparison. Others watch the address of the buffer or the bytes of a caller's block to see when
 * a string keeps its memory and when it takes new memory. The last two make an append or a
 * preallocation fail with std::bad_alloc and require the string to be as it was before.
 */
#include "platform/cstring.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <climits>
#include <new>
#include <string>

#include "large_allocations_fail.h"

namespace {

// Builds from pointer and length, not up to the first NUL: for the bytes a, NUL, 0xE9, CR, LF it
// gives all five, where a C string would stop after one.
std::string bytes_of(const CString& s)
{
    return std::string(s.GetString(), std::size_t(s.GetLength()));
}

TEST(CString, HoldsBytesIncludingNulAndHighBytes)
{
    // The array has no NUL of its own, so the one read at index 5 below must have been added by
    // the string.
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
    // A length of 0 wins over the pointer: the "x" must not be read into the string.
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

// The appended bytes lie in the string's own buffer, so growth that released the old block before
// copying would read freed memory.
TEST(CString, AppendingFromItselfSurvivesReallocation)
{
    CString s("0123456789");
    // Eight doublings of 10 bytes give 10 * 256 = 2560, enough to force the buffer to grow on the
    // way.
    for (int i = 0; i < 8; ++i)
        s += s;
    EXPECT_EQ(s.GetLength(), 10 << 8);
    // Here the source starts inside the buffer, at offset 3, so the appended bytes are 3456.
    s.Append(s.GetString() + 3, 4);
    EXPECT_EQ(bytes_of(s.Right(4)), "3456");
}

TEST(CString, PreallocatedStringIsEmptyAndDoesNotMoveWhileFilled)
{
    CString s;
    // Both pieces below are 6 bytes, so they fill the 12 exactly; the closing NUL must fit beyond
    // the requested size or the block would move.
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
    // After the move b is not read again; only the target's text is checked.
    CString c(std::move(b));
    EXPECT_EQ(bytes_of(c), "onetwo");
    a = c;
    c += "!";
    EXPECT_EQ(bytes_of(a), "onetwo");
    a = a;  // self-assignment keeps the text
    EXPECT_EQ(bytes_of(a), "onetwo");
}

// The block stands for an arena's memory: the string must neither free it
// (the heap would fault on a block it never gave out) nor write to it.
TEST(CString, PlacedStringReadsItsBlockAndCopiesItselfOnChange)
{
    alignas(int) char block[64];
    ASSERT_GE(sizeof block, CString::PlacedSize(10));
    {
        CString placed = CString::Placed(block, {"/home", "/", "", "a.txt"});
        EXPECT_EQ(bytes_of(placed), "/home/a.txt");
        EXPECT_EQ(placed.GetString()[placed.GetLength()], '\0');
        EXPECT_GE(placed.GetString(), block);
        EXPECT_LT(placed.GetString(), block + sizeof block);
        // Taken over PlacedSize(11) bytes, for the 11 characters of /home/a.txt, so a later write
        // to any of them shows in the comparison below.
        const std::string before(block, CString::PlacedSize(11));

        const CString copy(placed);
        EXPECT_EQ(bytes_of(copy), "/home/a.txt");
        // The move may go on reading the block, but the append that follows has to take its own
        // memory first.
        CString moved(std::move(placed));
        moved += "!";
        EXPECT_EQ(bytes_of(moved), "/home/a.txt!");
        moved.Preallocate(100);
        EXPECT_EQ(bytes_of(moved), "/home/a.txt!");
        EXPECT_EQ(std::string(block, CString::PlacedSize(11)), before);

        // Writes the block anew. That is fine here because moved has had its own memory since its
        // append, and placed and copy are not read any more.
        CString kept = CString::Placed(block, {"/home/a.txt"});
        kept.Preallocate(3);  // less than it holds: nothing to make room for
        EXPECT_EQ(bytes_of(kept), "/home/a.txt");
        kept += "?";
        EXPECT_EQ(bytes_of(kept), "/home/a.txt?");

        CString emptied = CString::Placed(block + 32, {});
        EXPECT_TRUE(emptied.IsEmpty());
        emptied.Empty();
    }
    // The strings above are destroyed by now, so the block must still be the caller's to fill
    // again.
    EXPECT_EQ(std::string(CString::Placed(block, {"x"})), "x");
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
    // The expected values are exactly -1, 0 and 1, not just a sign. The high-byte row needs
    // unsigned comparison: 0xE9 is 233 and sorts after z at 122, but as a signed char it would be
    // -23 and sort before it.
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

namespace {

TEST(CString, LengthsPastIntMaxAreRefusedAndTheStringKept)
{
    // The refusal comes before a byte is read, so a short buffer stands in
    // for the long text.
    const char bytes[] = "xyz";
    struct Row {
        const char* name;
        const char* start;
        int length;
    };
    // Counting the "!" added in the loop, the strings hold 4, 2 and 9 bytes, so each row asks for
    // a total of INT_MAX + 2. An int sum would overflow, so the check has to be made without one.
    const Row rows[] = {
        {"sum-one-past-int-max", "abc", INT_MAX - 2},
        {"int-max-onto-one-byte", "a", INT_MAX},
        {"int-max-onto-spare-capacity", "abcdefgh", INT_MAX - 7},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CString s(row.start);
        s += "!";  // growth leaves spare capacity
        const std::string before = bytes_of(s);
        // The same address after the throw shows that the refusal left the buffer alone, and the
        // append of "ok" shows that the string still works.
        const char* block = s.GetString();
        EXPECT_THROW(s.Append(bytes, row.length), std::bad_alloc);
        EXPECT_EQ(bytes_of(s), before);
        EXPECT_EQ(s.GetString(), block);
        s += "ok";
        EXPECT_EQ(bytes_of(s), before + "ok");
    }
}

TEST(CString, MemoryThatRunsOutThrowsAndKeepsTheString)
{
    if (!large_allocations_can_fail)
        GTEST_SKIP() << "AddressSanitizer keeps its own malloc";
    // 256 MiB, well below INT_MAX, so the length check lets it pass and the allocation itself is
    // what fails.
    constexpr int big = 256 << 20;
    // Untouched pages of zeros: a source that costs no memory unless read.
    void* source = mmap(nullptr, big, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(source, MAP_FAILED);
    const char* bytes = static_cast<const char*>(source);
    struct Row {
        const char* name;
        const char* start;
        // A plain function pointer is enough: the lambdas capture nothing, since big is a constant
        // expression.
        void (*grow)(CString&, const char*);
    };
    const Row rows[] = {
        {"first-allocation", "", [](CString& s, const char* b) { s.Append(b, big); }},
        {"growth", "abc", [](CString& s, const char* b) { s.Append(b, big); }},
        {"preallocation", "abc", [](CString& s, const char*) { s.Preallocate(big); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CString s(row.start);
        const CString kept(s);
        {
            // Lives only for the failing call, so the comparisons after the block run outside its
            // scope.
            LargeAllocationsFail failing(big);
            EXPECT_THROW(row.grow(s, bytes), std::bad_alloc);
        }
        EXPECT_EQ(s, kept);
        EXPECT_EQ(s.GetLength(), kept.GetLength());
    }
    munmap(source, big);
}

}  // namespace
