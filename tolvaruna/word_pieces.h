// Offering the words of stretches of bytes to the word set on all cores, each
// stretch in two phases: it is cut into pieces that the workers read, if need
// be, and split side by side, each piece yielding its new words in order of
// first appearance, and then the pieces' words are merged into the set in
// file order, the chains shared out among the workers. The workers stay for
// all stretches and meet between the phases. The set comes out exactly as
// one pass over the bytes would make it.
#pragma once

#include <cstddef>
#include <cstdint>

#include <sys/types.h>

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

// Below this many bytes one thread splits and merges a stretch alone:
// starting the others would cost more than they save.
inline constexpr std::size_t parallel_split_from = std::size_t(1) << 20;

// How many pieces length bytes of a stretch (after its lead-in) are split
// in, on the cores this process may use, and where piece i of them begins;
// word_piece_begin(length, word_piece_count(length)) is length. Exposed so
// that tests can place words across the cuts.
std::size_t word_piece_count(std::size_t length);
std::size_t word_piece_begin(std::size_t length, std::size_t i);

// Offers each word of the stretches that next gives to the word set in file
// order, writing NUL over the separator that ends it; word_count counts the
// words added. In each stretch either buffer[length] is NUL or no word runs
// up to length. False when memory ran out: then the set holds the words of
// the pieces before the one it ran out in, or some of them, and no further
// stretch is asked for.
bool offer_stretches(NextStretch next, void* context);
