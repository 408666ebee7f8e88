#include "word_file.h"

#include "word_pieces.h"
#include "word_set.h"
#include "workers.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>

namespace {

// What each worker reads in a round. Measured on 10 cores: twice as much
// loaded no faster and cost 5 MB more, a tenth of the memory that 100 MB of
// text holds in its words.
constexpr std::size_t read_per_worker = std::size_t(256) << 10;
// A large set's rounds read up to this many times as much. Measured on 12
// million distinct numbers: 4 times loaded 7% faster, 16 times no faster
// than 4 and took 22 MB more.
constexpr std::size_t larger_rounds = 4;
// The kernel copies from the page cache several times slower where the
// destination lies a few bytes past the source within a page (measured on
// one core, 1 GB: 0.10 s of system time at the same place, 0.6 s at 16 bytes
// past), so a round's bytes are placed in the buffer at their file offset's
// place within a page, at most this far into it.
constexpr std::size_t page_size = 4096;

// The first pass of the run empties the chains (they start empty anyway).
void ready_word_table()
{
    if (!word_table_ready) {
        std::fill(std::begin(word_table), std::end(word_table), nullptr);
        word_table_ready = true;
    }
}

// What one round of reading goes into: less than a page unused, the start of
// a word carried over from the round before, then room for the round's bytes
// and a NUL.
struct ReadBuffer {
    ReadBuffer() = default;
    ReadBuffer(const ReadBuffer&) = delete;
    ReadBuffer& operator=(const ReadBuffer&) = delete;
    ~ReadBuffer() { std::free(data); }

    // False when memory runs out; the bytes there are kept.
    bool make_room(std::size_t size)
    {
        if (capacity >= size)
            return true;
        // Only a carried word outgrows the first size: it doubles, so that a
        // long word is not copied once per round.
        const std::size_t grown = capacity ? std::max(capacity * 2, size) : size;
        char* moved = static_cast<char*>(std::realloc(data, grown));
        if (!moved)
            return false;
        data = moved;
        capacity = grown;
        return true;
    }

    char* data = nullptr;
    std::size_t capacity = 0;
};

// Where a word file's bytes come from: a regular file is read by the workers
// themselves, each its own pieces, from its descriptor; anything else through
// the stream, one round at a time.
struct WordSource {
    int fd = -1;          // >= 0 for a regular file
    off_t position = 0;   // of the next byte to read
    off_t remaining = 0;  // bytes up to the file's end, for a regular file
};

WordSource source_of(std::FILE* file)
{
    WordSource source;
    const int fd = fileno(file);
    struct stat status {};
    if (fd < 0 || fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
        return source;
    const off_t position = ftello(file);
    if (position < 0)
        return source;
    source.fd = fd;
    source.position = position;
    source.remaining = std::max<off_t>(0, status.st_size - position);
    return source;
}

// A word file being loaded, round by round.
struct Loading {
    std::FILE* file;
    WordSource source;
    std::size_t round;
    ReadBuffer buffer;
    bool out_of_memory = false;
};

// The next round of a word file: the word that the last one ended inside
// moved to where the round begins, then the round's bytes behind it, read
// here from a stream or left to the workers for a regular file. On entry
// next still describes the last round.
bool next_round(void* context, const Offered* last, Stretch& next)
{
    Loading& load = *static_cast<Loading*>(context);
    std::size_t kept = 0;
    std::size_t kept_at = 0;  // where in the buffer the carried word is
    if (last) {
        if (next.ends_data || last->valid < next.length)
            return false;
        kept = last->valid - last->carried;
        kept_at = std::size_t(next.buffer - load.buffer.data) + last->carried;
    }
    WordSource& source = load.source;
    // A set of millions of words, as a list of distinct words makes, is
    // loaded in larger rounds: the workers meet less often and merge more
    // words into each chain group at a time. A round reads no more bytes
    // than the set holds words, so that its memory stays a small part of the
    // set's.
    const std::size_t round =
        std::clamp(std::size_t(word_count), load.round, load.round * larger_rounds);
    const std::size_t want =
        source.fd >= 0 ? std::size_t(std::min<off_t>(source.remaining, off_t(round))) : round;
    // Out of memory before its end, a carried word is no word of the file
    // and is left out.
    if (!load.buffer.make_room(page_size + kept + want + 1)) {
        load.out_of_memory = true;
        return false;
    }
    const std::uintptr_t data = reinterpret_cast<std::uintptr_t>(load.buffer.data);
    const std::size_t shift = source.fd >= 0 ? (std::uintptr_t(source.position) - kept - data) & (page_size - 1) : 0;
    char* const start = load.buffer.data + shift;
    std::memmove(start, load.buffer.data + kept_at, kept);
    next = Stretch{start, kept + want, kept, kept, source.fd, source.position, false};
    if (source.fd >= 0) {
        next.ends_data = off_t(want) == source.remaining;
        source.position += off_t(want);
        source.remaining -= off_t(want);
    } else {
        // Fewer bytes than asked for: the end of the file or a read error.
        const std::size_t got = std::fread(start + kept, 1, want, load.file);
        next.length = next.read_from = kept + got;
        next.ends_data = got < want;
    }
    start[next.length] = '\0';
    return true;
}

// The one stretch of split_words.
struct Bytes {
    char* buffer;
    std::size_t length;
};

bool the_bytes(void* context, const Offered* last, Stretch& next)
{
    if (last)
        return false;
    const Bytes& bytes = *static_cast<Bytes*>(context);
    next = Stretch{bytes.buffer, bytes.length, 0, bytes.length, -1, 0, true};
    return true;
}

}  // namespace

std::size_t word_file_round_size()
{
    // Never less than is split on all cores: the first round decides how
    // many workers the whole load has, and two or three cores' worth alone
    // would leave a large file to one thread.
    return std::max(read_per_worker * std::size_t(available_cores()), parallel_split_from);
}

LONG file_length(std::FILE* file)
{
    const long here = std::ftell(file);
    if (here < 0 || std::fseek(file, 0, SEEK_END) != 0)
        return -1;
    const long end = std::ftell(file);
    std::fseek(file, here, SEEK_SET);
    if (end < 0 || end > std::numeric_limits<LONG>::max())
        return -1;
    return LONG(end);
}

bool load_word_file(std::FILE* file)
{
    ready_word_table();
    Loading load{file, source_of(file), word_file_round_size(), {}};
    const bool ok = offer_stretches(next_round, &load);
    std::fclose(file);
    build_word_list();
    return ok && !load.out_of_memory;
}

bool split_words(char* buffer, std::size_t length)
{
    ready_word_table();
    Bytes bytes{buffer, length};
    const bool ok = offer_stretches(the_bytes, &bytes);
    build_word_list();
    return ok;
}
