#include "chain_index.h"

#include "word_hashes.h"
#include "word_set.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

namespace {

const char* word_in(std::uint64_t slot)
{
    return reinterpret_cast<const char*>(static_cast<std::uintptr_t>(slot & address_bits));
}

std::size_t length_of(const char* copy)
{
    const std::size_t stored = static_cast<unsigned char>(copy[-1]);
    return stored < long_length ? stored : std::strlen(copy);
}

// Where a lookup of the key starts: the key's top 16 bits, the slot's tag,
// come first, so that an index of up to 65,536 slots grows without reading
// its words again.
std::size_t home(std::uint64_t key, std::size_t mask)
{
    return std::rotl(key, 16) & mask;
}

constexpr std::size_t slots_placed_by_tag = std::size_t(1) << 16;

void place(std::uint64_t* slots, std::size_t mask, std::uint64_t key, std::uint64_t slot)
{
    std::size_t i = home(key, mask);
    while (slots[i])
        i = (i + 1) & mask;
    slots[i] = slot;
}

// How many slots ahead of the one being moved a growing index fetches the
// word it will rehash.
constexpr std::size_t rehash_prefetch_distance = 8;

}  // namespace

char* lay_out_copy(char* block, const char* word, std::size_t length)
{
    *block++ = char(std::min(length, long_length));
    std::memcpy(block, word, length);
    block[length] = '\0';
    return block;
}

const char* index_find(const ChainIndex& index, const char* word, std::size_t length, std::uint64_t key)
{
    if (!index.slots)
        return nullptr;
    const std::uint64_t tag = key & ~address_bits;
    for (std::size_t i = home(key, index.mask); const std::uint64_t slot = index.slots[i]; i = (i + 1) & index.mask)
        if ((slot & ~address_bits) == tag && copy_holds(word_in(slot), word, length))
            return word_in(slot);
    return nullptr;
}

bool make_room_for_one(ChainIndex& index)
{
    const std::size_t size = index.slots ? index.mask + 1 : 0;
    if ((index.count + 1) * 4 <= size * 3)
        return true;
    const std::size_t grown = size ? size * 2 : 8;
    // Cleared by writing, not by calloc: fresh pages that a probe reads
    // before writing would each cost a copy-on-write fault and a TLB flush
    // on every core the load runs on.
    std::uint64_t* slots = static_cast<std::uint64_t*>(std::malloc(grown * sizeof(std::uint64_t)));
    if (!slots)
        return false;
    std::fill_n(slots, grown, 0);
    if (grown <= slots_placed_by_tag) {
        for (std::size_t i = 0; i < size; ++i)
            if (const std::uint64_t slot = index.slots[i])
                place(slots, grown - 1, slot & ~address_bits, slot);
    } else {
        // The words lie all over the arenas: fetch them a few slots ahead.
        for (std::size_t i = 0; i < size; ++i) {
            if (i + rehash_prefetch_distance < size)
                __builtin_prefetch(word_in(index.slots[i + rehash_prefetch_distance]));
            if (const std::uint64_t slot = index.slots[i]) {
                const char* word = word_in(slot);
                place(slots, grown - 1, word_key(word, length_of(word)), slot);
            }
        }
    }
    std::free(index.slots);
    index.slots = slots;
    index.mask = grown - 1;
    return true;
}

void index_copy(ChainIndex& index, const char* copy, std::uint64_t key)
{
    ++index.count;
    place(index.slots, index.mask, key, reinterpret_cast<std::uintptr_t>(copy) | (key & ~address_bits));
}

void prefetch_index_slot(const ChainIndex& index, std::uint64_t key)
{
    if (index.slots)
        __builtin_prefetch(&index.slots[home(key, index.mask)]);
}

void free_index(ChainIndex& index)
{
    std::free(index.slots);
    index = ChainIndex{};
}
