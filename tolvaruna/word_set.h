// The word set: every distinct word loaded so far, each held once in 4,096
// fixed chains keyed by a 16-bit hash, and the flat array of those words that
// the draw picks from. The chains and their order decide which word a counter
// value draws, so they are kept exactly: newest first within a chain, chains
// in ascending bucket order in the array. A private side index answers
// "already present?" in constant time on average; it never changes the chains.
// The set does not split text into words and never shrinks.
#pragma once

#include "platform/win_types.h"

#include <cstddef>

struct WordEntry {
    WordEntry* next;  // null at the chain's end
    char* word;       // own copy, from copy_word
};

inline constexpr int WORD_TABLE_SIZE = 4096;

extern WordEntry* word_table[WORD_TABLE_SIZE];
extern int word_count;
// word_count pointers into the entries' words, in table order; null until the
// first rebuild. Lags behind the table between an addition and the next
// build_word_list.
extern char** word_list;
extern bool word_table_ready;

// The sum of the characters (read as signed bytes), doubled after each one,
// plus its own high byte, all within 16 bits. The bucket is its low 12 bits.
WORD word_hash(const char* word);

// A malloc'd copy of word with its NUL; null when memory is exhausted.
char* copy_word(const char* word);

// Adds a copy of word unless an equal word (byte for byte) is present. When
// memory runs out the word is left out, so the chains, word_count and the
// index always agree.
void add_word(const char* word);
// The same for a caller that knows the length: word[length] must be NUL.
void add_word(const char* word, std::size_t length);
// Adds count words in the given order, as add_word would, but fetches their
// index slots ahead so that the lookups overlap. words[i][lengths[i]] must be
// NUL, and every byte from each word up to readable_end must be readable.
void add_words(const char* const* words, const std::size_t* lengths, std::size_t count,
               const char* readable_end);

// Replaces word_list by a fresh array of word_count elements (never null, even
// for zero words). Aborts if the array cannot be allocated: running on with an
// array shorter than word_count would let a draw read past it.
void build_word_list();

// Test seam: frees everything and returns the set to its state at program
// start. The programs never call it.
void reset_word_set();
