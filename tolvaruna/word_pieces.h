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

#include <sys/types.h>

// One word found in a piece.
struct Found {
    const char* word;
    std::uint64_t key;
    std::uint64_t length : 52;
    std::uint64_t bucket : 12;
};

// A word that the set holds, by its key, with the set's copy of it and, if
// it is short, its bytes, so that most checks read no copy.
struct KnownWord {
    std::uint64_t key;
    const char* copy;  // null in a free place
    std::uint32_t length;
    char bytes[12];  // the word's, when it has at most 12
};

// A worker's memory for splitting, kept from piece to piece and from one
// stretch to the next.
struct SplitScratch {
    // Words of the set that the worker met, one place per low bits of the
    // key, the newest winning: most repeats of a word in text cost one look
    // here and none in the set or in the piece's table.
    Growing<KnownWord> known;
    // Of the words that the piece before looked up in the set, how many
    // the set held: where few are, as in a list of distinct words, most
    // look-ups are left out.
    std::size_t set_lookups = 0;
    std::size_t set_hits = 0;
    bool look_in_set = true;
    Growing<Found> found;  // the current piece's new words, first appearances only
    // Open addressing over found: index + 1, or 0 for a free slot.
    Growing<std::uint32_t> seen;
    std::size_t seen_mask = 0;
    Growing<Found> out;  // the grouped words of every piece of the stretch
};

// One per worker that a load may use.
using Scratches = SplitScratch[max_workers];

// A stretch of bytes to offer, with where its bytes come from.
struct Stretch {
    char* buffer;
    std::size_t length;  // the stretch is buffer[0, length)
    // buffer[0, lead_in) holds only word characters: the start of a word that
    // began before the stretch, which is not split again.
    std::size_t lead_in;
    // buffer[0, read_from) is there; with fd >= 0 each worker reads the rest
    // for its own pieces from fd, buffer[read_from] being the byte at offset.
    // With fd < 0 all of it is there.
    std::size_t read_from;
    int fd;
    off_t offset;
    // Whether the data end with the stretch. If not, the word that runs to
    // its end is not offered: it goes on in the next stretch.
    bool ends_data;
};

struct Offered {
    bool ok;  // false when memory ran out
    // The bytes that were there: length, or where a read came back short
    // (the data then end there).
    std::size_t valid;
    // Where the word that runs on past the stretch begins, not offered; valid
    // when there is none.
    std::size_t carried;
};

// Sets up the next stretch, given what the last one gave (null before the
// first); false when there is none. Called on one thread while no worker
// runs, so it may move and refill the buffer.
using NextStretch = bool (*)(void* context, const Offered* last, Stretch& next);

// Offers each word of the stretches that next gives to the word set in file
// order, writing NUL over the separator that ends it; word_count counts the
// words added. In each stretch either buffer[length] is NUL or no word runs
// up to length. False when memory ran out: then the set holds the words of
// the pieces before the one it ran out in, or some of them, and no further
// stretch is asked for.
bool offer_stretches(NextStretch next, void* context, Scratches& scratch);
