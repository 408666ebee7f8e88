// The index beside each chain of the word set: it answers "is this word in
// the chain?" in constant time on average and never changes the chain.
// Open addressing with linear probing, at most three quarters full. A slot
// holds the address of the word's copy in its low 48 bits (user-space
// addresses on Linux fit) and the top 16 bits of the word's key as a tag, so
// that a probe reads the word only when the tags agree; 0 is a free slot. The
// index stores no key: growing recomputes it from the word.
#pragma once

#include <bit>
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

// The length byte that stands for 255 and more.
inline constexpr std::size_t long_length = 255;

// Lays word[0, length) out in block, copy_size(length) bytes; returns the
// copy, which begins one byte into the block. Inline, and without a call for
// the short words that most copies hold.
inline char* lay_out_copy(char* block, const char* word, std::size_t length)
{
    *block++ = char(length < long_length ? length : long_length);
    // Two stores that overlap in place of a copy of any length.
    const auto copy_ends = [&](auto width) {
        decltype(width) first;
        decltype(width) last;
        std::memcpy(&first, word, sizeof first);
        std::memcpy(&last, word + length - sizeof last, sizeof last);
        std::memcpy(block, &first, sizeof first);
        std::memcpy(block + length - sizeof last, &last, sizeof last);
    };
    if (length >= 8 && length <= 16)
        copy_ends(std::uint64_t());
    else if (length >= 4 && length < 8)
        copy_ends(std::uint32_t());
    else if (length < 4) {
        if (length > 0) {
            block[0] = word[0];
            block[length / 2] = word[length / 2];
            block[length - 1] = word[length - 1];
        }
    } else
        std::memcpy(block, word, length);
    block[length] = '\0';
    return block;
}

// Whether a copy from lay_out_copy holds word[0, length). Inline: the loader
// asks it for most words it meets.
inline bool copy_holds(const char* copy, const char* word, std::size_t length)
{
    const std::size_t stored = static_cast<unsigned char>(copy[-1]);
    if (length < long_length)
        return stored == length && same_word_bytes(copy, word, length);
    return stored == long_length && std::strncmp(copy, word, length) == 0 && copy[length] == '\0';
}

// Where a lookup of the key starts: the key's top 16 bits, the slot's tag,
// come first, so that an index of up to 65,536 slots grows without reading
// its words again.
inline std::size_t home_slot(std::uint64_t key, std::size_t mask)
{
    return std::rotl(key, 16) & mask;
}

// The first free slot from the key's home on.
inline std::size_t free_slot_from_home(const std::uint64_t* slots, std::size_t mask, std::uint64_t key)
{
    std::size_t i = home_slot(key, mask);
    while (slots[i])
        i = (i + 1) & mask;
    return i;
}

// The copy that a slot holds.
inline const char* word_in_slot(std::uint64_t slot)
{
    return reinterpret_cast<const char*>(static_cast<std::uintptr_t>(slot & address_bits));
}

// The copy of word[0, length), whose key is key, that the index holds, or
// null; then free_slot is where the probe ended, where the word would go.
// Only reads. Inline: every word offered to the set comes through here.
inline const char* index_find(const ChainIndex& index, const char* word, std::size_t length, std::uint64_t key,
                              std::size_t& free_slot)
{
    if (!index.slots)
        return nullptr;
    const std::uint64_t tag = key & ~address_bits;
    std::size_t i = home_slot(key, index.mask);
    for (std::uint64_t slot; (slot = index.slots[i]) != 0; i = (i + 1) & index.mask)
        if ((slot & ~address_bits) == tag && copy_holds(word_in_slot(slot), word, length))
            return word_in_slot(slot);
    free_slot = i;
    return nullptr;
}

inline const char* index_find(const ChainIndex& index, const char* word, std::size_t length, std::uint64_t key)
{
    std::size_t free_slot;
    return index_find(index, word, length, key, free_slot);
}

// Doubles the index. False when memory runs out; the index is then
// unchanged.
bool grow_index(ChainIndex& index);

// Keeps the index at most three quarters full with one more word, the word
// of key, whose free slot from index_find follows it if the index grows.
// False when memory runs out; the index is then unchanged.
inline bool make_room_for_one(ChainIndex& index, std::uint64_t key, std::size_t& free_slot)
{
    const std::size_t size = index.slots ? index.mask + 1 : 0;
    if ((index.count + 1) * 4 <= size * 3)
        return true;
    if (!grow_index(index))
        return false;
    free_slot = free_slot_from_home(index.slots, index.mask, key);
    return true;
}

// Records a copy from lay_out_copy with its word's key in its free slot,
// after make_room_for_one.
inline void index_copy(ChainIndex& index, std::size_t free_slot, const char* copy, std::uint64_t key)
{
    ++index.count;
    index.slots[free_slot] = reinterpret_cast<std::uintptr_t>(copy) | (key & ~address_bits);
}

// Asks the cache for the slot where a lookup of the key starts.
inline void prefetch_index_slot(const ChainIndex& index, std::uint64_t key)
{
    if (index.slots)
        __builtin_prefetch(&index.slots[home_slot(key, index.mask)]);
}

// Frees the slots and empties the index.
void free_index(ChainIndex& index);
