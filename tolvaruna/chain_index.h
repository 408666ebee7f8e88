// The index beside each chain of the word set: it answers "is this word in
// the chain?" in constant time on average and never changes the chain.
// Open addressing with linear probing, at most three quarters full. A slot
// holds the address of the word's copy in its low 48 bits (user-space
// addresses on Linux fit) and the top 16 bits of the word's key as a tag, so
// that a probe reads the word only when the tags agree; 0 is a free slot. The
// index stores no key: growing recomputes it from the word.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "word_set.h"

// The bits of a slot that hold an address; the loader's table of known
// words packs its addresses the same way.
inline constexpr std::uint64_t address_bits = (std::uint64_t(1) << 48) - 1;

struct ChainIndex {
    std::uint64_t* slots;
    std::size_t mask;   // slot count - 1, or 0 before the chain's first word
    std::size_t count;  // words indexed, the entries of the chain
};

// The copies that the index points at are laid out by lay_out_copy: a byte
// holding the word's length, or 255 for 255 and more, then the word and its
// NUL, so that most comparisons need neither strlen nor strcmp.
inline constexpr std::size_t copy_size(std::size_t length)
{
    return 1 + length + 1;
}

// Lays word[0, length) out in block, copy_size(length) bytes; returns the
// copy, which begins one byte into the block.
char* lay_out_copy(char* block, const char* word, std::size_t length);

// The copy of word[0, length), whose key is key, that the index holds, or
// null. Only reads.
const char* index_find(const ChainIndex& index, const char* word, std::size_t length, std::uint64_t key);

// The length byte that stands for 255 and more.
inline constexpr std::size_t long_length = 255;

// Whether a copy from lay_out_copy holds word[0, length). Inline: the loader
// asks it for most words it meets.
inline bool copy_holds(const char* copy, const char* word, std::size_t length)
{
    const std::size_t stored = static_cast<unsigned char>(copy[-1]);
    if (length < long_length)
        return stored == length && same_word_bytes(copy, word, length);
    return stored == long_length && std::strncmp(copy, word, length) == 0 && copy[length] == '\0';
}

// Keeps the index at most three quarters full with one more word. False when
// memory runs out; the index is then unchanged.
bool make_room_for_one(ChainIndex& index);

// Records a copy from lay_out_copy with its word's key, after
// make_room_for_one.
void index_copy(ChainIndex& index, const char* copy, std::uint64_t key);

// Asks the cache for the slot where a lookup of the key starts.
void prefetch_index_slot(const ChainIndex& index, std::uint64_t key);

// Frees the slots and empties the index.
void free_index(ChainIndex& index);
