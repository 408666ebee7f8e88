#include "tokenizer.h"
#include "word_file.h"
#include "word_list_helpers.h"
#include "word_pieces.h"
#include "word_set.h"
#include "workers.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {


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

TEST_F(WordFile, ReadBoundariesDoNotChangeTheWords)
{
    const std::size_t read_size = word_file_round_size();
    const std::string long_word(read_size * 5 / 2, 'q');
    const TokenRow rows[] = {
        {"word-crossing-the-boundary", std::string(read_size - 3, ' ') + "crossing tail", {"crossing", "tail"}},
        {"word-ending-at-the-boundary", std::string(read_size - 4, ' ') + "edge next", {"edge", "next"}},
        {"word-starting-at-the-boundary", std::string(read_size, ' ') + "start", {"start"}},
        {"separator-at-the-boundary", std::string(read_size - 3, ' ') + "ab cd", {"ab", "cd"}},
        {"file-of-exactly-one-read", std::string(read_size - 3, ' ') + "end", {"end"}},
        {"word-longer-than-a-read", "head " + long_word + " after", {"head", long_word, "after"}},
        {"file-that-is-one-long-word", long_word, {long_word}},
    };
    for (const TokenRow& row : rows) {
        SCOPED_TRACE(row.name);
        reset_word_set();
        load(write_file("big.txt", row.bytes));
        EXPECT_EQ(current_word_list(), reference_word_list(row.words));
    }
}

// Words of 1 to 40 bytes between runs of separators, over the pieces that
// the cores split: splitting must give the plain reading, and loading the
// same.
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
    while (bytes.size() < (std::size_t(7) << 20) / 2) {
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
    const std::size_t read_size = word_file_round_size();
    const TokenRow rows[] = {
        {"error-in-first-read", "alpha beta ga", {"alpha", "beta", "ga"}},
        {"error-after-a-carried-word", std::string(read_size - 2, ' ') + "abcdefg", {"abcdefg"}},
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

// Runs the process on at most `cores` of the cores it may use, so that the
// split into pieces takes a known shape; restores the old set afterwards.
class CoreLimit {
public:
    explicit CoreLimit(int cores)
    {
        sched_getaffinity(0, sizeof old_, &old_);
        cpu_set_t fewer;
        CPU_ZERO(&fewer);
        for (int cpu = 0, kept = 0; cpu < CPU_SETSIZE && kept < cores; ++cpu) {
            if (CPU_ISSET(cpu, &old_)) {
                CPU_SET(cpu, &fewer);
                ++kept;
            }
        }
        sched_setaffinity(0, sizeof fewer, &fewer);
    }
    ~CoreLimit() { sched_setaffinity(0, sizeof old_, &old_); }
    CoreLimit(const CoreLimit&) = delete;
    CoreLimit& operator=(const CoreLimit&) = delete;

private:
    cpu_set_t old_;
};

// Random words from a small vocabulary, so that words repeat within and
// across pieces, then at every piece boundary and every boundary between a
// load's rounds the shape the row asks for.
struct BoundaryRow {
    const char* name;
    // Writes into bytes around the boundary at `at`; the two pieces after it
    // are `two_pieces` long.
    std::function<void(std::string& bytes, std::size_t at, std::size_t two_pieces)> shape;
};

std::string text_of_repeated_words(std::size_t length, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<std::string> vocabulary;
    std::uniform_int_distribution<int> letter('a', 'f');
    std::uniform_int_distribution<std::size_t> word_length(1, 12);
    for (int i = 0; i < 3000; ++i) {
        std::string word(word_length(random), ' ');
        for (char& c : word)
            c = char(letter(random));
        vocabulary.push_back(word);
    }
    std::uniform_int_distribution<std::size_t> pick(0, vocabulary.size() - 1);
    std::string bytes;
    while (bytes.size() < length) {
        bytes += vocabulary[pick(random)];
        bytes += random() % 4 ? ' ' : '\n';
    }
    bytes.resize(length);
    return bytes;
}

void put(std::string& bytes, std::size_t at, const std::string& text)
{
    bytes.replace(at, text.size(), text);
}

TEST_F(WordFile, PiecesSplitOnAllCoresGiveTheSinglePass)
{
    const std::size_t length = std::size_t(3) << 20;
    const BoundaryRow rows[] = {
        {"word-cut-by-the-boundary",
         [](std::string& b, std::size_t at, std::size_t) { put(b, at - 6, " cut" + std::to_string(at) + "word "); }},
        {"repeated-word-cut-by-every-boundary",
         [](std::string& b, std::size_t at, std::size_t) { put(b, at - 4, " sameword "); }},
        {"word-ending-just-before-the-boundary",
         [](std::string& b, std::size_t at, std::size_t) { put(b, at - 5, " ends "); }},
        {"word-starting-at-the-boundary",
         [](std::string& b, std::size_t at, std::size_t) { put(b, at - 1, " starts "); }},
        {"word-spanning-the-next-two-pieces",
         [](std::string& b, std::size_t at, std::size_t two_pieces) {
             if (at + two_pieces + 2 < b.size()) {
                 b[at - 3] = ' ';
                 std::fill_n(b.begin() + std::ptrdiff_t(at - 2), two_pieces + 4, char('A' + at % 26));
                 b[at + two_pieces + 2] = ' ';
             }
         }},
        {"whole-text-one-word", [](std::string& b, std::size_t, std::size_t) { std::fill(b.begin(), b.end(), 'w'); }},
    };
    std::set<std::size_t> piece_counts;
    for (int cores : {1, 2, 3, 7}) {
        const CoreLimit limit(cores);
        const std::size_t count = word_piece_count(length);
        piece_counts.insert(count);
        for (const BoundaryRow& row : rows) {
            SCOPED_TRACE(std::string(row.name) + ", " + std::to_string(count) + " pieces");
            std::string bytes = text_of_repeated_words(length, unsigned(cores));
            for (std::size_t i = 1; i < count; ++i) {
                const std::size_t at = word_piece_begin(length, i);
                row.shape(bytes, at, word_piece_begin(length, std::min(i + 2, count)) - at);
            }
            // And where a load reads its rounds from the file.
            const std::size_t round = word_file_round_size();
            for (std::size_t at = round; at + 16 < length; at += round)
                row.shape(bytes, at, 2 * round);
            const std::vector<std::string> expected = reference_word_list(reference_words(bytes));
            reset_word_set();
            split(bytes);
            EXPECT_EQ(current_word_list(), expected);
            reset_word_set();
            load(write_file("pieces.txt", bytes));
            EXPECT_EQ(current_word_list(), expected);
        }
    }
    // Unless the machine has a single core, the rows ran split in pieces.
    const CoreLimit two(2);
    if (word_piece_count(length) > 1) {
        EXPECT_GT(piece_counts.size(), 1u);
    }
}

// The first round of a load decides how many workers the whole load has:
// on every machine of more than one core it must be split on all of them.
TEST_F(WordFile, ALoadOnSeveralCoresSplitsItsRoundsInPieces)
{
    for (int cores : {2, 3, 4}) {
        SCOPED_TRACE(std::to_string(cores) + " cores");
        const CoreLimit limit(cores);
        if (available_cores() < cores)
            continue;
        EXPECT_GT(word_piece_count(word_file_round_size()), 1u);
    }
}

// Words that an earlier round of a load added come back in later rounds,
// where the loader answers them from its table of known words: short and
// long ones, and long ones that share all but their last bytes, must be the
// same words there as in the set.
TEST_F(WordFile, WordsOfEarlierRoundsAreKnownAgainExactly)
{
    std::mt19937 random(11);
    std::vector<std::string> vocabulary;
    std::uniform_int_distribution<int> letter('a', 'h');
    for (std::size_t length = 1; length <= 40; ++length) {
        for (int i = 0; i < 60; ++i) {
            std::string word(length, ' ');
            for (char& c : word)
                c = char(letter(random));
            vocabulary.push_back(word);
            if (length > 8)
                vocabulary.push_back(word.substr(0, length - 1) + 'z');
        }
    }
    std::uniform_int_distribution<std::size_t> pick(0, vocabulary.size() - 1);
    std::string bytes;
    while (bytes.size() < (std::size_t(5) << 20)) {
        bytes += vocabulary[pick(random)];
        bytes += ' ';
    }
    const std::vector<std::string> expected = reference_word_list(reference_words(bytes));
    const std::string path = write_file("rounds.txt", bytes);
    for (int cores : {1, 3}) {
        SCOPED_TRACE(std::to_string(cores) + " cores");
        const CoreLimit limit(cores);
        ASSERT_LT(word_file_round_size(), bytes.size() / 4);
        reset_word_set();
        load(path);
        EXPECT_EQ(current_word_list(), expected);
    }
}

// A round that brings many new words is merged by all workers, one that
// brings a few by one thread between the phases; a load that goes from one
// kind of round to the other, either way, must still give the single pass.
TEST_F(WordFile, RoundsOfManyAndOfFewNewWordsGiveTheSinglePass)
{
    struct Row {
        const char* name;
        const char* rounds;  // m: a round of new words, f: one of a few words again
    };
    const Row rows[] = {
        {"many-then-few", "mmff"},
        {"few-then-many", "ffmm"},
        {"alternating", "mfmfm"},
    };
    for (int cores : {1, 4, 7}) {
        const CoreLimit limit(cores);
        const std::size_t round = word_file_round_size();
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.name) + ", " + std::to_string(cores) + " cores");
            std::string bytes;
            int next_new = 0;
            for (const char* kind = row.rounds; *kind; ++kind) {
                const std::size_t end = bytes.size() + round;
                for (int i = 0; bytes.size() < end; ++i)
                    bytes += (*kind == 'm' ? "new" + std::to_string(next_new++) : "few" + std::to_string(i % 50)) + ' ';
            }
            const std::vector<std::string> expected = reference_word_list(reference_words(bytes));
            reset_word_set();
            load(write_file("rounds.txt", bytes));
            EXPECT_EQ(current_word_list(), expected);
        }
    }
}

// Once the set holds more words than a round reads bytes, as a list of
// distinct words soon makes it, the rounds grow: the words must come out as
// one pass gives them across the boundaries of rounds of every size, with
// words of earlier rounds coming back.
TEST_F(WordFile, RoundsOfALargeSetGiveTheSinglePass)
{
    std::mt19937 random(19);
    std::uniform_int_distribution<std::size_t> suffix(0, 3);
    std::vector<std::string> words;
    std::string bytes;
    while (bytes.size() < (std::size_t(18) << 20)) {
        std::string word;
        if (words.size() > 1000 && random() % 5 == 0) {
            word = words[random() % words.size()];
        } else {
            word = std::to_string(words.size()) + std::string("qwe").substr(0, suffix(random));
            words.push_back(word);
        }
        bytes += word;
        bytes += random() % 3 ? ' ' : '\n';
    }
    const std::vector<std::string> expected = reference_word_list(reference_words(bytes));
    const std::string path = write_file("large-set.txt", bytes);
    // One core splits alone; four split in pieces.
    for (int cores : {1, 4}) {
        SCOPED_TRACE(std::to_string(cores) + " cores");
        const CoreLimit limit(cores);
        // Rounds grow during the load only if the set outgrows one.
        ASSERT_LT(word_file_round_size() * 3 / 2, expected.size());
        reset_word_set();
        load(path);
        EXPECT_EQ(current_word_list(), expected);
    }
}

// Every file rebuilds the array; files that each add a few words, all over
// the chains, must leave it exactly as one rebuild at the end would.
TEST_F(WordFile, ManyFilesOneAfterAnotherGiveTheSinglePass)
{
    std::vector<std::string> offered;
    for (int file = 0; file < 300; ++file) {
        SCOPED_TRACE("file " + std::to_string(file));
        // Now and then a file big enough to be split on several cores.
        const std::size_t length = file % 50 == 0 ? (std::size_t(3) << 20) / 2 : 200;
        const std::string bytes = text_of_repeated_words(length, unsigned(file));
        const std::vector<std::string> words = reference_words(bytes);
        offered.insert(offered.end(), words.begin(), words.end());
        if (file % 3 == 0) {
            split(bytes);
        } else {
            load(write_file("small.txt", bytes));
        }
        if (file % 7 == 0) {
            const std::string extra = "direct" + std::to_string(file);
            ASSERT_TRUE(add_word(extra.c_str()));
            offered.push_back(extra);
            EXPECT_EQ(word_count, int(reference_word_list(offered).size()));
            build_word_list();
        }
        if (file % 25 == 0 || file == 299) {
            ASSERT_EQ(current_word_list(), reference_word_list(offered));
        }
    }
}

// Walks the chains: every entry's word once, in array order.
std::vector<std::string> chain_words()
{
    std::vector<std::string> words;
    for (WordEntry* head : word_table)
        for (WordEntry* e = head; e; e = e->next)
            words.push_back(e->word);
    return words;
}

// In a child whose address space is limited, loads a file of many distinct
// words and then a second file; memory runs out somewhere along the way.
// Exit status 0: the loads reported what happened and the set is consistent.
[[maybe_unused]] int load_with_address_limit(const std::string& first, const std::string& second,
                                             rlim_t limit, std::size_t distinct)
{
    rlimit unlimited{};
    getrlimit(RLIMIT_AS, &unlimited);
    const pid_t child = fork();
    if (child == 0) {
        const rlimit cap{limit, unlimited.rlim_max};
        setrlimit(RLIMIT_AS, &cap);
        bool complete = true;
        for (const std::string& path : {first, second}) {
            std::FILE* file = std::fopen(path.c_str(), "rb");
            if (!file)
                _exit(3);
            complete = load_word_file(file) && complete;
        }
        // The checks need memory of their own.
        setrlimit(RLIMIT_AS, &unlimited);
        const std::vector<std::string> chains = chain_words();
        const bool agree = std::size_t(word_count) == chains.size() &&
                           std::equal(chains.begin(), chains.end(), word_list, word_list + word_count) &&
                           std::set<std::string>(chains.begin(), chains.end()).size() == chains.size();
        if (!agree)
            _exit(1);
        if (complete != (chains.size() == distinct))
            _exit(2);
        _exit(complete ? 10 : 11);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

// Whether a sanitizer's allocator stands in for malloc: it reserves more
// address space than any limit of the test allows.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define SANITIZER_ALLOCATOR 1
#endif
#endif
#ifndef SANITIZER_ALLOCATOR
#define SANITIZER_ALLOCATOR 0
#endif

TEST_F(WordFile, RunningOutOfMemoryIsReportedAndKeepsAConsistentSet)
{
#if SANITIZER_ALLOCATOR
    GTEST_SKIP() << "a sanitizer's allocator does not survive an address-space limit";
#else
    // Words of 5 to 8 letters, distinct: each costs the set its entry, copy,
    // slot and array element.
    std::string first;
    std::string second;
    const std::size_t distinct = 300000;
    for (std::size_t i = 0; i < distinct; ++i) {
        std::string& text = i % 2 ? second : first;
        text += 'w';
        text += std::to_string(i * 7919 % 10000019);
        text += i % 3 ? ' ' : '\n';
    }
    const std::string first_path = write_file("first.txt", first);
    const std::string second_path = write_file("second.txt", second);
    std::ifstream status_file("/proc/self/status");
    std::string line;
    rlim_t in_use = 0;
    while (std::getline(status_file, line))
        if (line.rfind("VmSize:", 0) == 0)
            in_use = rlim_t(std::stoull(line.substr(7))) * 1024;
    ASSERT_GT(in_use, 0u);
    int failed = 0;
    int completed = 0;
    for (rlim_t extra = rlim_t(1) << 20; extra <= rlim_t(4096) << 20; extra += extra / 2) {
        SCOPED_TRACE("address space beyond the test's own: " + std::to_string(extra));
        const int status = load_with_address_limit(first_path, second_path, in_use + extra, distinct);
        ASSERT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        ASSERT_TRUE(WEXITSTATUS(status) == 10 || WEXITSTATUS(status) == 11) << "exit " << WEXITSTATUS(status);
        (WEXITSTATUS(status) == 11 ? failed : completed)++;
    }
    EXPECT_GT(failed, 0);
    EXPECT_GT(completed, 0);
#endif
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

// The vector classification against the table, for every byte value in
// every lane: each comparison range of the vector form has edges (bytes
// above 0x7F among them, where signed comparisons turn) that random text
// may never put in a given lane.
TEST(Tokenizer, SixteenBytesAtOnceClassifyEveryByteAsTheTable)
{
    for (int value = 0; value < 256; ++value) {
        SCOPED_TRACE(value);
        unsigned char same[16];
        std::memset(same, value, sizeof same);
        EXPECT_EQ(classify16(same), word_chars[value] ? 0xFFFFu : 0u);
        for (int lane = 0; lane < 16; ++lane) {
            unsigned char bytes[16];
            std::memset(bytes, ' ', sizeof bytes);
            bytes[lane] = static_cast<unsigned char>(value);
            EXPECT_EQ(classify16(bytes), word_chars[value] ? std::uint64_t(1) << lane : 0u) << "lane " << lane;
        }
    }
}

}  // namespace
