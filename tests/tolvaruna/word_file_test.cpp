#include "word_file.h"
#include "word_list_helpers.h"
#include "word_set.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::size_t P = WORD_FILE_PIECE;

class WordFile : public FreshWordSet {
protected:
    void SetUp() override
    {
        FreshWordSet::SetUp();
        std::string pattern = (std::filesystem::temp_directory_path() / "word_file_test.XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override
    {
        std::filesystem::remove_all(dir_);
        FreshWordSet::TearDown();
    }

    std::string write_file(const std::string& name, const std::string& bytes)
    {
        const std::string path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        return path;
    }

    void load(const std::string& path)
    {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        ASSERT_NE(file, nullptr);
        load_word_file(file);
    }

    // In a block of exactly length + 1 bytes, so that a read past the NUL
    // shows under the sanitizers.
    void split(const std::string& bytes)
    {
        const std::unique_ptr<char[]> buffer(new char[bytes.size() + 1]);
        std::memcpy(buffer.get(), bytes.data(), bytes.size());
        buffer[bytes.size()] = '\0';
        split_words(buffer.get(), bytes.size());
    }

    std::filesystem::path dir_;
};

struct TokenRow {
    const char* name;
    std::string bytes;
    std::vector<std::string> words;  // in file order, repeats left in
};

bool is_word_byte(int c)
{
    return std::isalnum(c) || (c != 0 && std::strchr("^=+-/*_'", c));
}

// The plain reading of the format: every maximal run of word bytes, in order.
std::vector<std::string> reference_words(const std::string& bytes)
{
    std::vector<std::string> words;
    std::string word;
    for (char c : bytes) {
        if (is_word_byte(static_cast<unsigned char>(c))) {
            word += c;
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    if (!word.empty())
        words.push_back(word);
    return words;
}

// «w», then each of the 186 separator bytes followed by a word naming it.
TokenRow every_other_byte_separates()
{
    TokenRow row{"each-other-byte-separates", "w", {"w"}};
    for (int c = 0; c < 256; ++c) {
        if (is_word_byte(c))
            continue;
        std::string word = "w";
        word += std::to_string(c);
        row.bytes += char(c);
        row.bytes += word;
        row.words.push_back(word);
    }
    return row;
}

const std::vector<TokenRow>& token_rows()
{
    static const std::vector<TokenRow> rows = {
        {"separators-of-every-kind", "don't  stop.\r\nGo-2 a+b=c caf\xE9 x", {"don't", "stop", "Go-2", "a+b=c", "caf", "x"}},
        {"punctuation-splits", "x.y,z;w", {"x", "y", "z", "w"}},
        {"punctuation-words-standing-alone", "- * ' --", {"-", "*", "'", "--"}},
        {"word-at-end-of-file", "end", {"end"}},
        {"nul-inside-separates", std::string("a\0b", 3), {"a", "b"}},
        {"ctrl-z-does-not-end-reading", "abc\x1A" "def", {"abc", "def"}},
        {"empty-file", "", {}},
        {"separators-only", " .,\r\n\t\x80\xFF", {}},
        {"leading-and-trailing-separators", "  hi  ", {"hi"}},
        {"all-70-word-characters-are-one-word",
         "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789^=+-/*_'",
         {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789^=+-/*_'"}},
        every_other_byte_separates(),
        {"repeats-dropped", "x x y x", {"x", "x", "y", "x"}},
        {"file-order-decides-chain-order", "ac ba", {"ac", "ba"}},
        {"word-across-64-byte-blocks", std::string(61, ' ') + std::string(70, 'k') + " end", {std::string(70, 'k'), "end"}},
        {"word-ending-a-64-byte-block", std::string(60, ' ') + "four" + "!five", {"four", "five"}},
        {"long-words-near-the-end", "a23456789012345678 b234567890123456", {"a23456789012345678", "b234567890123456"}},
    };
    return rows;
}

TEST_F(WordFile, SplitsIntoTheWordsInFileOrder)
{
    for (const TokenRow& row : token_rows()) {
        SCOPED_TRACE(row.name);
        const std::vector<std::string> expected = reference_word_list(row.words);
        reset_word_set();
        split(row.bytes);
        EXPECT_EQ(current_word_list(), expected);
        reset_word_set();
        load(write_file("words.txt", row.bytes));
        EXPECT_EQ(current_word_list(), expected);
    }
}

TEST_F(WordFile, SplitWritesNulOverTheSeparatorEndingEachWord)
{
    std::string bytes("ab  cd\r\n", 9);
    split_words(bytes.data(), 8);
    EXPECT_EQ(bytes, std::string("ab\0 cd\0\n\0", 9));
}

TEST_F(WordFile, SplitRebuildsTheArrayEvenWithoutANewWord)
{
    split("first");
    add_word("lagging");
    split(" .");
    EXPECT_EQ(current_word_list(), reference_word_list({"first", "lagging"}));
}

TEST_F(WordFile, FirstPassKeepsWordsAddedBeforeIt)
{
    add_word("early");
    split("late");
    EXPECT_EQ(word_count, 2);
    EXPECT_EQ(current_word_list(), reference_word_list({"early", "late"}));
}

TEST_F(WordFile, LoadingAgainAddsNothing)
{
    const std::string path = write_file("a.txt", "one two three two");
    load(path);
    const std::vector<std::string> first = current_word_list();
    load(path);
    load(write_file("b.txt", "three\ntwo\none"));
    EXPECT_EQ(word_count, 3);
    EXPECT_EQ(current_word_list(), first);
}

TEST_F(WordFile, WordsFromLaterFilesJoin)
{
    load(write_file("a.txt", "ac"));
    load(write_file("b.txt", "ba a"));
    EXPECT_EQ(current_word_list(), (std::vector<std::string>{"a", "ba", "ac"}));
}

TEST_F(WordFile, PieceBoundariesDoNotChangeTheWords)
{
    const std::string long_word(P * 5 / 2, 'q');
    const TokenRow rows[] = {
        {"word-crossing-the-boundary", std::string(P - 3, ' ') + "crossing tail", {"crossing", "tail"}},
        {"word-ending-at-the-boundary", std::string(P - 4, ' ') + "edge next", {"edge", "next"}},
        {"word-starting-at-the-boundary", std::string(P, ' ') + "start", {"start"}},
        {"separator-at-the-boundary", std::string(P - 3, ' ') + "ab cd", {"ab", "cd"}},
        {"file-of-exactly-one-piece", std::string(P - 3, ' ') + "end", {"end"}},
        {"word-longer-than-a-piece", "head " + long_word + " after", {"head", long_word, "after"}},
        {"file-that-is-one-long-word", long_word, {long_word}},
    };
    for (const TokenRow& row : rows) {
        SCOPED_TRACE(row.name);
        reset_word_set();
        load(write_file("big.txt", row.bytes));
        EXPECT_EQ(current_word_list(), reference_word_list(row.words));
    }
}

// Words of 1 to 40 bytes between runs of separators, over several pieces:
// splitting must give the plain reading, and loading in pieces the same.
TEST_F(WordFile, RandomTextGivesThePlainReading)
{
    std::mt19937 random(7);
    const std::string word_bytes = "abcxyzABZ019^=+-/*_'";
    const std::string separators = std::string(" .\n\xE9\x80", 5) + std::string(1, '\0');
    std::uniform_int_distribution<std::size_t> word_length(1, 40);
    std::uniform_int_distribution<std::size_t> gap(1, 3);
    std::uniform_int_distribution<std::size_t> pick_word(0, word_bytes.size() - 1);
    std::uniform_int_distribution<std::size_t> pick_separator(0, separators.size() - 1);
    std::string bytes;
    while (bytes.size() < P * 7 / 2) {
        for (std::size_t n = word_length(random); n > 0; --n)
            bytes += word_bytes[pick_word(random)];
        for (std::size_t n = gap(random); n > 0; --n)
            bytes += separators[pick_separator(random)];
    }
    const std::vector<std::string> expected = reference_word_list(reference_words(bytes));
    ASSERT_GT(expected.size(), 100000u);
    split(bytes);
    EXPECT_EQ(current_word_list(), expected);
    reset_word_set();
    load(write_file("random.txt", bytes));
    EXPECT_EQ(current_word_list(), expected);
}

TEST_F(WordFile, DirectoryAddsNothingAndKeepsEarlierWords)
{
    split("earlier");
    load(dir_.string());
    EXPECT_EQ(current_word_list(), (std::vector<std::string>{"earlier"}));
}

// A stream that hands out its bytes and then fails.
struct FailingSource {
    std::string bytes;
    std::size_t pos = 0;
};

ssize_t read_then_fail(void* cookie, char* out, std::size_t size)
{
    auto* source = static_cast<FailingSource*>(cookie);
    if (source->pos == source->bytes.size()) {
        errno = EIO;
        return -1;
    }
    const std::size_t n = std::min(size, source->bytes.size() - source->pos);
    std::memcpy(out, source->bytes.data() + source->pos, n);
    source->pos += n;
    return ssize_t(n);
}

TEST_F(WordFile, ReadErrorKeepsTheWordsReadBeforeIt)
{
    const TokenRow rows[] = {
        {"error-in-first-piece", "alpha beta ga", {"alpha", "beta", "ga"}},
        {"error-after-a-carried-word", std::string(P - 2, ' ') + "abcdefg", {"abcdefg"}},
        {"error-at-once", "", {}},
    };
    for (const TokenRow& row : rows) {
        SCOPED_TRACE(row.name);
        reset_word_set();
        FailingSource source{row.bytes};
        std::FILE* file = fopencookie(&source, "rb", cookie_io_functions_t{read_then_fail, nullptr, nullptr, nullptr});
        ASSERT_NE(file, nullptr);
        load_word_file(file);
        EXPECT_EQ(current_word_list(), reference_word_list(row.words));
        EXPECT_EQ(source.pos, row.bytes.size());
    }
}

TEST_F(WordFile, FileLengthKeepsThePosition)
{
    struct Row {
        const char* name;
        std::function<std::FILE*()> open;
        long position;  // where the file stands before and after
        LONG length;
    };
    const std::string ten = write_file("ten.txt", "0123456789");
    const std::string empty = write_file("empty.txt", "");
    const std::string huge = write_file("huge.txt", "");
    ASSERT_EQ(truncate(huge.c_str(), off_t(3) << 30), 0);  // sparse: costs no space
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[1]);
    const Row rows[] = {
        {"empty-file", [&] { return std::fopen(empty.c_str(), "rb"); }, 0, 0},
        {"at-the-start", [&] { return std::fopen(ten.c_str(), "rb"); }, 0, 10},
        {"in-the-middle", [&] { return std::fopen(ten.c_str(), "rb"); }, 4, 10},
        {"too-long-for-32-bits", [&] { return std::fopen(huge.c_str(), "rb"); }, 0, -1},
        {"pipe-has-no-length", [&] { return fdopen(fds[0], "rb"); }, -1, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::FILE* file = row.open();
        ASSERT_NE(file, nullptr);
        if (row.position > 0)
            std::fseek(file, row.position, SEEK_SET);
        EXPECT_EQ(file_length(file), row.length);
        EXPECT_EQ(std::ftell(file), row.position);
        std::fclose(file);
    }
}

}  // namespace
