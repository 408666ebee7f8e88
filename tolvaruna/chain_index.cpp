#include "chain_index.h"

#include "word_hashes.h"
#include "word_set.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

std::size_t length_of(const char* copy)
{
    const std::size_t stored = static_cast<unsigned char>(copy[-1]);
    return stored < long_length ? stored : std::strlen(copy);
}

constexpr std::size_t slots_placed_by_tag = std::size_t(1) << 16;

void place(std::uint64_t* slots, std::size_t mask, std::uint64_t key, std::uint64_t slot)
{
    slots[free_slot_from_home(slots, mask, key)] = slot;
}

// How many slots ahead of the one being moved a growing index fetches the
// word it will rehash.
constexpr std::size_t rehash_prefetch_distance = 8;

}  // namespace

bool grow_index(ChainIndex& index)
{
    const std::size_t size = index.slots ? index.mask + 1 : 0;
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
                __builtin_prefetch(word_in_slot(index.slots[i + rehash_prefetch_distance]));
            if (const std::uint64_t slot = index.slots[i]) {
                const char* word = word_in_slot(slot);
                place(slots, grown - 1, word_key(word, length_of(word)), slot);
            }
        }
    }
    std::free(index.slots);
    index.slots = slots;
    index.mask = grown - 1;
    return true;
}

void free_index(ChainIndex& index)
{
    std::free(index.slots);
    index = ChainIndex{};
}
