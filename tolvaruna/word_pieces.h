// Offering the words of a stretch of bytes to the word set on all cores, in
// two phases: the stretch is cut into pieces that the workers split side by
// side, each piece yielding its words in order of first appearance, and then
// the pieces' words are merged into the set in file order, the chains shared
// out among the workers. The set comes out exactly as one pass over the
// bytes would make it.
#pragma once

#include "growing.h"
#include "workers.h"

#include <cstddef>
#include <cstdint>

// One word found in a piece.
struct Found {
    const char* word;
    std::uint64_t key;
    std::uint64_t length : 52;
    std::uint64_t bucket : 12;
};

// A worker's memory for splitting, kept from piece to piece and from one
// stretch to the next.
struct SplitScratch {
    Growing<Found> found;  // the current piece's words, first appearances only
    // Open addressing over found: index + 1, or 0 for a free slot.
    Growing<std::uint32_t> seen;
    std::size_t seen_mask = 0;
    Growing<Found> out;  // the grouped words of every piece of the stretch
};

// One per worker that a load may use.
using Scratches = SplitScratch[max_workers];

// Offers each word of buffer[0, length) to the word set in file order,
// writing NUL over the separator that ends it; word_count counts the words
// added. Either buffer[length] is NUL or no word runs up to length. False
// when memory ran out: then the set holds the words of the pieces before the
// one it ran out in, or some of them.
bool offer_words(char* buffer, std::size_t length, Scratches& scratch);
