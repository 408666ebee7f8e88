// The word set: every distinct word loaded so far, each held once in 4,096
// fixed chains keyed by a 16-bit hash, and the flat array of those words that
// the draw picks from. The chains and their order decide which word a counter
// value draws, so they are kept exactly: newest first within a chain, chains
// in ascending bucket order in the array. Beside each chain a private index
// answers "already present?" in constant time on average; it never changes
// the chains. Entries and word copies come from arenas that are never given
// back while the program runs. The set does not split text into words and
// never shrinks.
#pragma once

#include "platform/win_types.h"
#include "word_hashes.h"
#include "workers.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

struct WordEntry {
    WordEntry* next;  // null at the chain's end
    char* word;       // the set's own copy, in a worker's arena
};

inline constexpr int word_table_size = 4096;

extern WordEntry* word_table[word_table_size];
extern int word_count;
// word_count pointers into the entries' words, in table order; null until the
// first rebuild. Lags behind the table between an addition and the next
// build_word_list.
extern char** word_list;
extern bool word_table_ready;

// The sum of the characters (read as signed bytes), doubled after each one,
// plus its own high byte, all within 16 bits. The bucket is its low 12 bits.
WORD word_hash(const char* word);

// A copy of word with its NUL, from the first worker's arena: it lives as
// long as the set and is not freed on its own. Null when memory is exhausted.
// The entries' own copies are not made by this: add_word lays each out
// behind a byte holding its length.
char* copy_word(const char* word);

// Adds a copy of word unless an equal word (byte for byte) is present. False
// when memory ran out and the word was left out; the chains, word_count, the
// index and the room reserved for the array still agree.
bool add_word(const char* word);

// Brings word_list up to date with the chains. The array grows in place and
// only the chains that gained words are walked, so a rebuild costs the new
// words plus moving the part of the array behind the first chain that grew.
// Never fails: add_word and the loader reserve the room before they add.
void build_word_list();

// Test seam: frees everything and returns the set to its state at program
// start. The programs never call it.
void reset_word_set();

// The word-file loader's way in, for adding words from several threads at
// once. Each call names a worker (below max_workers), which owns its own
// arena; two calls may run at the same time only with different workers and
// different buckets. word_hashes.h gives the bucket and key they take.

// memcmp(a, b, length) == 0, without a call for the short words that most
// comparisons meet. Reads only a[0, length) and b[0, length).
inline bool same_word_bytes(const char* a, const char* b, std::size_t length)
{
    const auto equal_at = [&](std::size_t at, auto width) {
        decltype(width) x;
        decltype(width) y;
        std::memcpy(&x, a + at, sizeof x);
        std::memcpy(&y, b + at, sizeof y);
        return x == y;
    };
    if (length >= 8 && length <= 16)
        return equal_at(0, std::uint64_t()) && equal_at(length - 8, std::uint64_t());
    if (length >= 4 && length < 8)
        return equal_at(0, std::uint32_t()) && equal_at(length - 4, std::uint32_t());
    if (length < 4)
        return length == 0 || (a[0] == b[0] && a[length / 2] == b[length / 2] && a[length - 1] == b[length - 1]);
    return std::memcmp(a, b, length) == 0;
}

enum class Added { present, added, out_of_memory };

// add_word for word[0, length) with its bucket and key already known, using
// the worker's arena. It leaves word_count alone: the caller adds the words
// it added, once no worker runs. Requires room reserved for the array.
Added add_word_in_bucket(int worker, int bucket, const char* word, std::size_t length, std::uint64_t key);

// The set's own copy of word[0, length), or null when the set lacks it. Only
// reads: any number of calls may run at the same time while none adds.
const char* find_word_in_bucket(int bucket, const char* word, std::size_t length, std::uint64_t key);

// Asks the cache for the index slot where a lookup of the key in the bucket
// starts, ahead of the add_word_in_bucket that needs it.
void prefetch_word_slot(int bucket, std::uint64_t key);

// Asks the cache for what prefetch_word_slot reads of the bucket's index to
// find the slot.
void prefetch_word_index(int bucket);

// Reserves room in the array for word_count + more words, so that the
// additions before the next rebuild cannot fail for its sake. False when the
// room cannot be had, or word_count could not count that many.
bool reserve_words(std::size_t more);
