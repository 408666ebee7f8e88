/*
 * Checks the hash, the lookup key and the word set they serve. The set is global state: words
 * enter through add_word or, as file bytes, through split_words, land in the chains of word_table,
 * and reach word_list when build_word_list runs. The set tests therefore use a fixture that resets
 * it around each case, and rebuild before they compare whole arrays. Their model is
 * reference_word_list, which buckets with the same word_hash, so a wrong hash would not show
 * there; the fixed hash values in the first tests cover that.
 */
#include "word_file.h"
#include "word_hashes.h"
#include "word_list_helpers.h"
#include "word_set.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// The word only selects the bucket and need not be in the set. The chain is read straight from the
// table, newest word first, so no build_word_list is needed before the call.
std::vector<std::string> chain_of(const char* word)
{
    std::vector<std::string> chain;
    for (WordEntry* e = word_table[word_hash(word) & 0xFFF]; e; e = e->next)
        chain.push_back(e->word);
    return chain;
}

TEST(WordHash, GivesTheExactValues)
{
    struct Row {
        const char* name;
        const char* word;
        WORD hash;
    };
    // These values fit a 16-bit sum in which the last byte, read as signed, weighs 2 and each
    // earlier byte twice the one after it, with the sum's high byte added at the end. For "ac"
    // that is 97 * 4 + 99 * 2 = 586, whose high byte is 2, giving 588; "ba" has 98 * 4 + 97 * 2 =
    // 586 as well, hence the collision.
    const Row rows[] = {
        {"small-letter", "a", 194},
        {"capital-letter", "A", 130},
        {"last-letter", "z", 244},
        {"high-byte-added-at-end", "ab", 586},
        {"sum-wraps-at-16-bits", "zzzzzzzzzzzzzzzzzzzz", 11},
        {"collision-ac", "ac", 588},
        {"collision-ba", "ba", 588},
        {"collision-02", "02", 293},
        {"collision-10", "10", 293},
        {"byte-above-0x7f-counts-negative", "\xE9", 209},
        {"case-matters", "The", 1295},
        {"hash-above-12-bits", "aZ0z00", 11163},
        {"empty-word", "", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(word_hash(row.word), row.hash);
    }
}

// Each length sums its bytes another way (in place, through the whole
// word, or over its last 16 bytes); high bytes at the start, middle and end
// must each count as negative, and only the last 15 bytes at all.
TEST(WordHash, CountsTheLastFifteenBytesAtEveryLength)
{
    struct Row {
        const char* name;
        const char* word;
        WORD hash;
    };
    // High bytes are written in octal because an octal escape ends after three digits, while a hex
    // escape would swallow a following digit or a letter up to f. In length-2 the bytes count as
    // -23 and -1: -23 * 4 - 1 * 2 = -94, or 0xFFA2, and adding 0xFF wraps to 161. From length-16
    // on, the first byte would weigh 2^16 or more, which vanishes in 16 bits.
    const Row rows[] = {
        {"length-1", "\351", 209},
        {"length-2", "\351\377", 161},
        {"length-3", "\351\200\377", 65091},
        {"length-4", "\351b\200\377", 157},
        {"length-5", "\351'\200a\377", 65039},
        {"length-7", "\3510b\200b'\377", 2162},
        {"length-8", "\351-bX\200_-\377", 7880},
        {"length-9", "\351-0a\200a'c\377", 10298},
        {"length-11", "\351c'b-\200'_cb\377", 35447},
        {"length-15", "\351_XZb'b\200a-X9_'\377", 7679},
        {"length-16", "\3519-9ZYXc\200b-Y'9Z\377", 15160},
        {"length-17", "\351-bb'0cZ\20090a_b'-\377", 23943},
        {"length-24", "\351Z-9-9bbY9_b\200Y_-_9Y0_Za\377", 49346},
        {"length-40", "\351c-b9aXYcX009bc90'Yc\200'Y0Z_0XcbccX_Xa9-c\377", 49892},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(word_hash(row.word), row.hash);
    }
}

// The loader reads a word of up to 16 bytes together with the bytes before
// it; that must give the bytes and the key that reading the word alone
// gives, whatever lies before.
TEST(WordKey, WordReadWithTheBytesBeforeItGivesItsBytesAndKey)
{
    struct Row {
        const char* name;
        char before;
    };
    const Row rows[] = {
        {"nul-before", '\0'}, {"blank-before", ' '}, {"letter-before", 'q'}, {"high-byte-before", '\xFF'},
    };
    const std::string word = "\x80zA9'-\xE9_Qr/+*=^x";
    for (const Row& row : rows) {
        for (std::size_t length = 1; length <= 16; ++length) {
            SCOPED_TRACE(std::string(row.name) + ", length " + std::to_string(length));
            // The word ends exactly where the buffer's contents end, and the filler lies directly
            // before it, so bytes of the filler left in the result would change it from row to
            // row.
            const std::string bytes = std::string(8, row.before) + word.substr(0, length);
            const char* end = bytes.data() + bytes.size();
            const char* start = end - length;
            std::uint64_t first;
            EXPECT_EQ(word_key_before(end, length, first), word_key(start, length));
            // Below eight bytes the value handed back must equal short_word_bytes; from eight on
            // it must be the word's first eight bytes as they lie in memory.
            if (length < 8) {
                EXPECT_EQ(first, short_word_bytes(start, length));
            } else {
                std::uint64_t head;
                std::memcpy(&head, start, sizeof head);
                EXPECT_EQ(first, head);
            }
        }
    }
}

TEST(CopyWord, ReturnsAnOwnCopyWithItsNul)
{
    const char word[] = "don't";
    char* copy = copy_word(word);
    ASSERT_NE(copy, nullptr);
    // This compares addresses, the next check compares the text.
    EXPECT_NE(copy, word);
    EXPECT_STREQ(copy, word);
}

using WordSet = FreshWordSet;

TEST_F(WordSet, OrdersByBucketThenNewestFirst)
{
    add_word("ac");
    add_word("ba");
    add_word("a");
    build_word_list();
    EXPECT_EQ(word_count, 3);
    // "a" has bucket 194 and comes before bucket 588, where "ba" was added after "ac" and so
    // precedes it.
    EXPECT_EQ(current_word_list(), (std::vector<std::string>{"a", "ba", "ac"}));
    EXPECT_EQ(chain_of("ac"), (std::vector<std::string>{"ba", "ac"}));
}

// 11163 is 2 * 4096 + 2971, so masking with 0xFFF leaves 2971 and both words share a chain
// although their hashes differ.
TEST_F(WordSet, BucketIsTheLow12BitsOfTheHash)
{
    add_word("aaaz");    // hash 2971
    add_word("aZ0z00");  // hash 11163, bucket 2971 too
    EXPECT_EQ(chain_of("aaaz"), (std::vector<std::string>{"aZ0z00", "aaaz"}));
}

TEST_F(WordSet, RepeatedWordChangesNothing)
{
    add_word("ac");
    add_word("ba");
    add_word("a");
    add_word("ac");
    add_word("ba");
    build_word_list();
    EXPECT_EQ(word_count, 3);
    // Offering "ac" again must not move it to the front of its chain, since that would reorder the
    // array.
    EXPECT_EQ(chain_of("ac"), (std::vector<std::string>{"ba", "ac"}));
    EXPECT_EQ(current_word_list(), (std::vector<std::string>{"a", "ba", "ac"}));
}

TEST_F(WordSet, CaseMakesTwoWords)
{
    add_word("The");
    add_word("the");
    // word_count rises as words are added, so it can be read without a rebuild.
    EXPECT_EQ(word_count, 2);
}

TEST_F(WordSet, KeepsItsOwnCopy)
{
    char word[] = "kept";
    add_word(word);
    // Overwrites the caller's buffer before the rebuild; had the set kept the pointer, the array
    // would now show "gone".
    std::strcpy(word, "gone");
    build_word_list();
    EXPECT_EQ(current_word_list(), (std::vector<std::string>{"kept"}));
}

TEST_F(WordSet, RebuildOfEmptySetGivesZeroElements)
{
    build_word_list();
    EXPECT_EQ(word_count, 0);
    // An empty set still has an array, so emptiness must be judged by word_count, not by a null
    // word_list.
    EXPECT_NE(word_list, nullptr);
}

TEST_F(WordSet, SecondRebuildGivesTheSameArray)
{
    // "10" and "02" share bucket 293, so a rebuild that disturbed the order within a chain would
    // show.
    for (const char* word : {"10", "02", "x", "ab"})
        add_word(word);
    build_word_list();
    const std::vector<std::string> first = current_word_list();
    build_word_list();
    EXPECT_EQ(current_word_list(), first);
}

TEST_F(WordSet, ArrayLagsUntilTheRebuild)
{
    add_word("one");
    build_word_list();
    add_word("two");
    EXPECT_EQ(word_count, 2);
    // word_count already includes "two", which the array does not hold yet, so only the first
    // element is read here.
    EXPECT_EQ(word_list[0], std::string("one"));
    build_word_list();
    EXPECT_EQ(current_word_list(), reference_word_list({"one", "two"}));
}

// Lays the words out one after another, separated by blanks, and has the
// tokenizer add them: the loader's way in. The empty word cannot come this
// way; the words it offered are returned.
std::vector<std::string> split_in_one_go(const std::vector<std::string>& words)
{
    std::string bytes;
    std::vector<std::string> offered;
    for (const std::string& word : words) {
        bytes += word;
        bytes += ' ';
        // An empty word adds just one more blank, which yields no run. The other words must
        // consist of word characters only, or the tokenizer would cut them and the returned list
        // would be wrong.
        if (!word.empty())
            offered.push_back(word);
    }
    EXPECT_TRUE(split_words(bytes.data(), bytes.size()));
    return offered;
}

std::vector<std::string> words_of_every_length(char last)
{
    std::vector<std::string> words;
    for (std::size_t length = 1; length <= 40; ++length)
        words.push_back(std::string(length - 1, 'x') + last);
    return words;
}

// add_word and the loader reach the index by different roads; a word must be
// the same word whichever way it arrives.
TEST_F(WordSet, WordIsFoundWhicheverWayItWasAdded)
{
    struct Row {
        const char* name;
        std::vector<std::string> words;
    };
    // For each length from 1 to 40 there are two words that differ only in their last byte, which
    // crosses the length limits at which copying switches method.
    std::vector<std::string> every_length = words_of_every_length('a');
    const std::vector<std::string> every_length_b = words_of_every_length('b');
    every_length.insert(every_length.end(), every_length_b.begin(), every_length_b.end());
    // In the last row, lengths 255, 256 and 300 are all stored with length byte 255, so only the
    // text can tell those words apart; 254 is the longest length stored exactly.
    const Row rows[] = {
        {"lengths-1-to-40-differing-in-last-byte", every_length},
        {"short-word-equal-to-a-long-word-s-start",
         {"abcdefgh", "abcdefghijklmno", "abcdefghijklmnop", "abcdefghijklmnopq"}},
        {"long-words-sharing-their-first-bytes",
         {"internationalization", "internationalisation", "internationalization-", "international"}},
        {"empty-word", {"", "e"}},
        {"lengths-around-the-length-byte-s-limit",
         {std::string(253, 'y') + 'a', std::string(254, 'y') + 'a', std::string(255, 'y') + 'a',
          std::string(254, 'y') + 'b', std::string(255, 'y') + 'b', std::string(299, 'y') + 'a',
          std::string(299, 'y') + 'b'}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<std::string> expected = reference_word_list(row.words);
        for (bool split_first : {false, true}) {
            // The fixture resets only around the whole test, so each round must clear the words of
            // the one before.
            reset_word_set();
            std::vector<std::string> offered;
            if (split_first) {
                offered = split_in_one_go(row.words);
            } else {
                for (const std::string& word : row.words)
                    EXPECT_TRUE(add_word(word.c_str()));
                offered = row.words;
            }
            // Counts against what was really offered: in the empty-word row the split brings only
            // "e", so the count is 1 there, not 2.
            EXPECT_EQ(word_count, int(reference_word_list(offered).size()));
            // Now the same words come by the other road. Those already present must be recognised,
            // and the empty word, if still absent, is added.
            if (split_first) {
                for (const std::string& word : row.words)
                    EXPECT_TRUE(add_word(word.c_str()));
                offered.insert(offered.end(), row.words.begin(), row.words.end());
            } else {
                const std::vector<std::string> split = split_in_one_go(row.words);
                offered.insert(offered.end(), split.begin(), split.end());
            }
            build_word_list();
            // The order holds even when the empty word arrives after "e", because they lie in
            // different buckets, 0 and 202.
            EXPECT_EQ(current_word_list(), expected);
            EXPECT_EQ(current_word_list(), reference_word_list(offered));
        }
    }
}

// Many words, many repeats, colliding chains and index growth: the array must
// be exactly what walking the plain chains gives.
TEST_F(WordSet, MatchesThePlainChainsOnALargeRandomInput)
{
    // The fixed seed repeats the same input from run to run with a given standard library.
    std::mt19937 random(20261220);
    std::uniform_int_distribution<int> letter(0, 5);  // a small alphabet: long chains, many repeats
    std::uniform_int_distribution<int> length(1, 24);
    std::vector<std::string> offered;
    for (int i = 0; i < 300000; ++i) {
        std::string word(std::size_t(length(random)), ' ');
        for (char& c : word)
            c = "az09-'"[letter(random)];
        // Five letters out of six give only 7776 different words, so most of these cut words are
        // repeats.
        if (word.size() > 8 && i % 3 == 0)
            word.resize(5);  // repeats of short words
        offered.push_back(word);
    }
    for (std::size_t i = 0; i < offered.size(); ++i) {
        add_word(offered[i].c_str());
        // Rebuilding between additions checks that later words still join the chains correctly.
        if (i % 100000 == 99999)
            build_word_list();
    }
    build_word_list();
    const std::vector<std::string> expected = reference_word_list(offered);
    EXPECT_EQ(word_count, int(expected.size()));
    // Guards the test itself: with too few distinct words it would no longer exercise growth at
    // scale.
    EXPECT_GT(expected.size(), 100000u);
    EXPECT_EQ(current_word_list(), expected);
}

// Words of one chain, so many that its index outgrows the slots it can place
// by their tags alone and must read its words to grow: each pair of a digit
// and the letter after it weighs the same in the hash whatever the digit.
std::vector<std::string> words_of_one_chain(int pairs)
{
    std::vector<std::string> words{""};
    // Each pass makes ten words of every one, so five pairs give 100,000 words of ten characters.
    // The digit weighs twice its letter: '0' with 'S' gives 2 * 48 + 83 = 179, and '9' with 'A'
    // gives 2 * 57 + 65 = 179. All are word characters, so the tokenizer keeps each word whole.
    for (int p = 0; p < pairs; ++p) {
        std::vector<std::string> longer;
        for (const std::string& word : words)
            for (char digit = '0'; digit <= '9'; ++digit)
                longer.push_back(word + digit + char(179 - 2 * digit));
        words.swap(longer);
    }
    return words;
}

TEST_F(WordSet, OneChainOutgrowingItsTagsKeepsEveryWordOnce)
{
    // At three quarters full, 65,536 slots hold 49,152 words and 131,072 hold 98,304, so 100,000
    // words force two growths that recompute keys from the words.
    const std::vector<std::string> words = words_of_one_chain(5);
    std::vector<std::string> twice = words;
    twice.insert(twice.end(), words.begin(), words.end());
    const std::vector<std::string> expected = reference_word_list(words);
    for (bool split_first : {false, true}) {
        SCOPED_TRACE(split_first ? "split-then-added" : "added-then-split");
        reset_word_set();
        // Whichever road comes first makes the index grow; the other must then find each word
        // already there.
        if (split_first)
            split_in_one_go(twice);
        for (const std::string& word : words)
            EXPECT_TRUE(add_word(word.c_str()));
        if (!split_first)
            split_in_one_go(twice);
        build_word_list();
        // Any of the words would do here, since all share one bucket.
        EXPECT_EQ(chain_of(words.front().c_str()).size(), words.size());
        EXPECT_EQ(word_count, int(words.size()));
        EXPECT_EQ(current_word_list(), expected);
    }
}

}  // namespace
