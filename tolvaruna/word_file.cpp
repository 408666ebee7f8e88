#include "word_file.h"

#include "word_set.h"
#include "workers.h"

#include <pthread.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>

namespace {

constexpr std::array<bool, 256> make_word_chars()
{
    std::array<bool, 256> table{};
    for (int c = 'A'; c <= 'Z'; ++c)
        table[c] = true;
    for (int c = 'a'; c <= 'z'; ++c)
        table[c] = true;
    for (int c = '0'; c <= '9'; ++c)
        table[c] = true;
    for (unsigned char c : {'^', '=', '+', '-', '/', '*', '_', '\''})
        table[c] = true;
    return table;
}

constexpr std::array<bool, 256> word_chars = make_word_chars();

bool is_word_char(char c)
{
    return word_chars[static_cast<unsigned char>(c)];
}

// Bit i set when bytes[i] is a word character, for 8 bytes; written out so
// that the compiler need not be asked to unroll.
std::uint64_t classify8(const unsigned char* bytes)
{
    return std::uint64_t(word_chars[bytes[0]]) | std::uint64_t(word_chars[bytes[1]]) << 1 |
           std::uint64_t(word_chars[bytes[2]]) << 2 | std::uint64_t(word_chars[bytes[3]]) << 3 |
           std::uint64_t(word_chars[bytes[4]]) << 4 | std::uint64_t(word_chars[bytes[5]]) << 5 |
           std::uint64_t(word_chars[bytes[6]]) << 6 | std::uint64_t(word_chars[bytes[7]]) << 7;
}

// Calls take(start, end) for each maximal run of word characters in
// bytes[from, to), in order; bytes[from - 1], if any, must not be a word
// character. A run that reaches to is reported with end == to. The bytes are
// classified 64 at a time into a bit mask and the runs read off its edges, so
// that the loop branches per word and per block rather than per byte.
template <class Take>
void for_each_run(const char* bytes, std::size_t from, std::size_t to, Take take)
{
    bool open = false;  // a run began in an earlier block, at open_start
    std::size_t open_start = 0;
    std::uint64_t carry = 0;  // 1 when the byte before the block is a word character
    for (std::size_t block = from; block < to; block += 64) {
        const std::size_t n = std::min<std::size_t>(64, to - block);
        const unsigned char* b = reinterpret_cast<const unsigned char*>(bytes + block);
        std::uint64_t inside = 0;
        if (n == 64) {
            for (std::size_t i = 0; i < 64; i += 8)
                inside |= classify8(b + i) << i;
        } else {
            for (std::size_t i = 0; i < n; ++i)
                inside |= std::uint64_t(word_chars[b[i]]) << i;
        }
        const std::uint64_t after_word = (inside << 1) | carry;
        std::uint64_t starts = inside & ~after_word;
        // In a last, short block the bit after its end marks a run that
        // reaches to.
        std::uint64_t ends = ~inside & after_word;
        carry = inside >> 63;
        if (open && ends) {
            take(open_start, block + std::size_t(std::countr_zero(ends)));
            ends &= ends - 1;
            open = false;
        }
        while (starts) {
            const std::size_t start = block + std::size_t(std::countr_zero(starts));
            starts &= starts - 1;
            if (!ends) {
                open_start = start;
                open = true;
                break;
            }
            take(start, block + std::size_t(std::countr_zero(ends)));
            ends &= ends - 1;
        }
    }
    if (open)
        take(open_start, to);
}

// A malloc'd array of plain values that reports a failed growth instead of
// throwing: the load runs on threads where an exception would end the
// program.
template <class T>
class Growing {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    Growing() = default;
    Growing(const Growing&) = delete;
    Growing& operator=(const Growing&) = delete;
    ~Growing() { std::free(data_); }

    bool push(const T& value)
    {
        if (size_ == capacity_ && !reserve(std::max<std::size_t>(64, capacity_ * 2)))
            return false;
        data_[size_++] = value;
        return true;
    }
    // Keeps the contents; false when memory runs out, the array unchanged.
    bool reserve(std::size_t capacity)
    {
        if (capacity <= capacity_)
            return true;
        T* grown = static_cast<T*>(std::realloc(data_, capacity * sizeof(T)));
        if (!grown)
            return false;
        data_ = grown;
        capacity_ = capacity;
        return true;
    }
    void clear() { size_ = 0; }
    // Within the reserved capacity.
    void resize(std::size_t size) { size_ = size; }
    T* data() { return data_; }
    std::size_t size() const { return size_; }
    T& operator[](std::size_t i) { return data_[i]; }

private:
    T* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

struct Found {
    const char* word;
    std::uint64_t key;
    std::uint64_t length : 52;
    std::uint64_t bucket : 12;
};

// Chains are handed to the merging workers in groups of 16, so that a group's
// indexes stay in cache while it is merged.
constexpr int GROUP_SHIFT = 4;
constexpr int GROUPS = WORD_TABLE_SIZE >> GROUP_SHIFT;

int group_of(int bucket)
{
    return bucket >> GROUP_SHIFT;
}

constexpr std::size_t NONE = std::numeric_limits<std::size_t>::max();

struct Piece {
    std::size_t begin;
    std::size_t end;
    bool starts_inside;  // bytes[begin - 1] is a word character
    // Word characters from begin on: the rest of a word that an earlier piece
    // began (0 unless starts_inside).
    std::size_t lead;
    // Where a word that runs past end begins, or NONE. It is this piece's
    // last word; an earlier piece owns a word that runs into this one.
    std::size_t tail;
    Found tail_word;  // filled in once every piece is split
    bool failed;      // memory ran out while splitting
    // The piece's words, each the first of its bytes in the piece, grouped by
    // chain group; within a group in order of first appearance. They lie in
    // the output of the worker that split the piece, from found_at on.
    int worker;
    std::size_t found_at;
    const Found* found;
    std::size_t group_start[GROUPS + 1];
};

// A worker's memory for splitting, kept from piece to piece and from one read
// to the next.
struct Scratch {
    Growing<Found> found;  // the current piece's words, first appearances only
    // Open addressing over found: index + 1, or 0 for a free slot.
    Growing<std::uint32_t> seen;
    std::size_t seen_mask = 0;
    Growing<Found> out;  // the grouped words of every piece split in this read
};

// Words are looked up this many at a time, their slots fetched first, so
// that the cache misses of a batch overlap.
constexpr std::size_t AHEAD = 16;

// Keeps the piece's table of seen words at most half full with `more` words
// added. False when memory runs out.
bool make_room_in_seen(Scratch& s, std::size_t more)
{
    const std::size_t wanted = s.found.size() + more;
    if (s.seen_mask != 0 && wanted * 2 <= s.seen_mask + 1)
        return true;
    if (wanted >= std::numeric_limits<std::uint32_t>::max() / 2)
        return false;
    std::size_t size = std::max<std::size_t>(1024, (s.seen_mask + 1) * 2);
    while (wanted * 2 > size)
        size *= 2;
    s.seen.clear();
    if (!s.seen.reserve(size))
        return false;
    std::fill_n(s.seen.data(), size, 0);
    s.seen_mask = size - 1;
    for (std::size_t i = 0; i < s.found.size(); ++i) {
        std::size_t slot = s.found[i].key & s.seen_mask;
        while (s.seen[slot])
            slot = (slot + 1) & s.seen_mask;
        s.seen[slot] = std::uint32_t(i + 1);
    }
    return true;
}

// Notes the words among pending[0, count) that the piece has not had yet, in
// order. False when memory runs out.
bool note_words(Scratch& s, const Found* pending, std::size_t count)
{
    if (!make_room_in_seen(s, count))
        return false;
    for (std::size_t i = 0; i < count; ++i)
        __builtin_prefetch(&s.seen[pending[i].key & s.seen_mask]);
    for (std::size_t i = 0; i < count; ++i) {
        const Found& word = pending[i];
        std::size_t slot = word.key & s.seen_mask;
        bool known = false;
        for (; s.seen[slot] && !known; slot = (slot + 1) & s.seen_mask) {
            const Found& other = s.found[s.seen[slot] - 1];
            known = other.key == word.key && other.length == word.length &&
                    same_word_bytes(other.word, word.word, word.length);
        }
        if (known)
            continue;
        // The bucket only for the piece's first sighting of the word.
        Found first = word;
        first.bucket = std::uint64_t(word_bucket(word.word, word.length));
        if (!s.found.push(first))
            return false;
        s.seen[slot] = std::uint32_t(s.found.size());
    }
    return true;
}

// Splits one piece of buffer[0, length): notes its words and writes NUL over
// the separator ending each word, touching no byte outside the piece. The
// piece's grouped words go to the end of the worker's output.
void split_piece(char* buffer, std::size_t length, Piece& p, int worker, Scratch& s)
{
    std::size_t from = p.begin;
    if (p.starts_inside) {
        while (from < p.end && is_word_char(buffer[from]))
            ++from;
        p.lead = from - p.begin;
        if (from < p.end)
            buffer[from] = '\0';
    }
    // The table keeps the size the worker's last piece needed: pieces are
    // alike, so growing it again through every size would be wasted.
    s.found.clear();
    if (s.seen_mask)
        std::fill_n(s.seen.data(), s.seen_mask + 1, 0);
    Found pending[AHEAD];
    std::size_t waiting = 0;
    bool ok = true;
    for_each_run(buffer, from, p.end, [&](std::size_t start, std::size_t end) {
        if (end == p.end && end != length) {
            p.tail = start;
            return;
        }
        if (end < length)
            buffer[end] = '\0';
        const char* word = buffer + start;
        pending[waiting++] = Found{word, word_key(word, end - start), end - start, 0};
        if (waiting == AHEAD) {
            ok = ok && note_words(s, pending, waiting);
            waiting = 0;
        }
    });
    ok = ok && note_words(s, pending, waiting);
    const std::size_t count = s.found.size();
    p.worker = worker;
    p.found_at = s.out.size();
    if (!ok || !s.out.reserve(p.found_at + count)) {
        p.failed = true;
        return;
    }
    std::size_t* start = p.group_start;
    std::fill_n(start, GROUPS + 1, 0);
    for (std::size_t i = 0; i < count; ++i)
        ++start[group_of(s.found[i].bucket) + 1];
    for (int g = 0; g < GROUPS; ++g)
        start[g + 1] += start[g];
    std::size_t next[GROUPS];
    std::copy_n(start, GROUPS, next);
    Found* out = s.out.data() + p.found_at;
    for (std::size_t i = 0; i < count; ++i)
        out[next[group_of(s.found[i].bucket)]++] = s.found[i];
    s.out.resize(p.found_at + count);
}

// Below this many bytes one thread splits and merges alone: starting the
// others would cost more than they save.
constexpr std::size_t PARALLEL_FROM = std::size_t(1) << 20;
// Pieces per worker, so that an unlucky piece does not hold up the rest, but
// none so small that its per-piece work shows.
constexpr std::size_t PIECES_PER_WORKER = 4;
constexpr std::size_t SMALLEST_PIECE = std::size_t(256) << 10;

int workers_for(std::size_t length)
{
    return length < PARALLEL_FROM ? 1 : available_cores();
}

// Offers each word of buffer[0, length) to the word set in file order,
// writing NUL over the separator that ends it. Either buffer[length] is NUL
// or no word runs up to length. scratch has a place for every worker. False
// when memory ran out: then the set holds the words of the pieces before the
// one it ran out in, or some of them.
bool offer_words(char* buffer, std::size_t length, Scratch* scratch)
{
    if (length == 0)
        return true;
    const int workers = workers_for(length);
    const std::size_t piece_count = word_piece_count(length);
    Piece* pieces = static_cast<Piece*>(std::calloc(piece_count, sizeof(Piece)));
    if (!pieces)
        return false;
    for (std::size_t i = 0; i < piece_count; ++i) {
        Piece& p = pieces[i];
        p.begin = length / piece_count * i;
        p.end = i + 1 == piece_count ? length : length / piece_count * (i + 1);
        // Read here, before any worker writes NUL over a separator.
        p.starts_inside = p.begin > 0 && is_word_char(buffer[p.begin - 1]);
        p.tail = NONE;
    }
    for (int w = 0; w < workers; ++w)
        scratch[w].out.clear();

    std::atomic<std::size_t> next_piece{0};
    run_workers(workers, [&](int worker) {
        for (std::size_t i; (i = next_piece++) < piece_count;)
            split_piece(buffer, length, pieces[i], worker, scratch[worker]);
    });

    // Merge only up to the first piece that ran out of memory.
    std::size_t merged = 0;
    while (merged < piece_count && !pieces[merged].failed)
        ++merged;
    std::size_t offered = 0;
    for (std::size_t i = 0; i < merged; ++i) {
        Piece& p = pieces[i];
        p.found = scratch[p.worker].out.data() + p.found_at;
        offered += p.group_start[GROUPS];
        if (p.tail == NONE)
            continue;
        // The pieces that the word covers whole have it all as their lead.
        std::size_t j = i + 1;
        while (j < piece_count && pieces[j].lead == pieces[j].end - pieces[j].begin)
            ++j;
        const std::size_t end = j < piece_count ? pieces[j].begin + pieces[j].lead : length;
        const char* word = buffer + p.tail;
        p.tail_word = Found{word, word_key(word, end - p.tail), end - p.tail,
                            std::uint64_t(word_bucket(word, end - p.tail))};
        ++offered;
    }

    // With the array's room for every word of the merged pieces reserved,
    // no addition can be refused for its sake.
    bool ok = merged == piece_count;
    if (!reserve_words(offered)) {
        ok = false;
        merged = 0;
    }
    std::atomic<int> next_group{0};
    std::atomic<bool> exhausted{false};
    std::size_t added[MAX_WORKERS] = {};
    run_workers(std::min(workers, GROUPS), [&](int worker) {
        // Counted here and stored once: neighbouring counters share a cache
        // line.
        std::size_t added_here = 0;
        const auto add = [&](const Found& f) {
            const Added result = add_word_in_bucket(worker, int(f.bucket), f.word, f.length, f.key);
            if (result == Added::added)
                ++added_here;
            if (result == Added::out_of_memory)
                exhausted = true;
            return result != Added::out_of_memory;
        };
        for (int g; (g = next_group++) < GROUPS && !exhausted;) {
            for (std::size_t i = 0; i < merged; ++i) {
                const Piece& p = pieces[i];
                const Found* found = p.found + p.group_start[g];
                const std::size_t count = p.group_start[g + 1] - p.group_start[g];
                bool going = true;
                for (std::size_t k = 0; going && k < count; ++k) {
                    if (k + AHEAD < count) {
                        prefetch_word_slot(int(found[k + AHEAD].bucket), found[k + AHEAD].key);
                        __builtin_prefetch(found[k + AHEAD].word);
                    }
                    going = add(found[k]);
                }
                if (going && p.tail != NONE && group_of(int(p.tail_word.bucket)) == g)
                    going = add(p.tail_word);
                if (!going)
                    break;
            }
        }
        added[worker] = added_here;
    });
    for (std::size_t n : added)
        word_count += int(n);
    std::free(pieces);
    return ok && !exhausted;
}

// The first pass of the run empties the chains (they start empty anyway).
void ready_word_table()
{
    if (!word_table_ready) {
        std::fill(std::begin(word_table), std::end(word_table), nullptr);
        word_table_ready = true;
    }
}

// What one read goes into: the bytes carried over from the read before, then
// room for one more piece and the NUL after it.
struct ReadBuffer {
    ReadBuffer() = default;
    ReadBuffer(const ReadBuffer&) = delete;
    ReadBuffer& operator=(const ReadBuffer&) = delete;
    ~ReadBuffer() { std::free(data); }

    // False when memory runs out; the kept bytes are still there.
    bool make_room(std::size_t kept)
    {
        if (capacity >= kept + WORD_FILE_PIECE + 1)
            return true;
        const std::size_t grown = std::max(capacity * 2, kept + WORD_FILE_PIECE + 1);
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

// One piece read on a thread of its own, so that it comes in while the piece
// before it is split; read at once when no thread can be started.
class ReadAhead {
public:
    ReadAhead(std::FILE* file, char* into) : file_(file), into_(into)
    {
        running_ = pthread_create(&thread_, nullptr, &ReadAhead::read, this) == 0;
        if (!running_)
            read(this);
    }
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;
    ~ReadAhead() { finish(); }

    // The number of bytes read: fewer than a piece at the end of the file
    // or on a read error.
    std::size_t finish()
    {
        if (running_)
            pthread_join(thread_, nullptr);
        running_ = false;
        return got_;
    }

private:
    static void* read(void* self)
    {
        auto* ahead = static_cast<ReadAhead*>(self);
        ahead->got_ = std::fread(ahead->into_, 1, WORD_FILE_PIECE, ahead->file_);
        return nullptr;
    }

    std::FILE* file_;
    char* into_;
    pthread_t thread_{};
    bool running_ = false;
    std::size_t got_ = 0;
};

}  // namespace

std::size_t word_piece_count(std::size_t length)
{
    if (workers_for(length) == 1)
        return 1;
    return std::clamp<std::size_t>(length / SMALLEST_PIECE, 1, std::size_t(workers_for(length)) * PIECES_PER_WORKER);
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
    Scratch scratch[MAX_WORKERS];
    // Two buffers: one being split while the next piece is read into the
    // other behind the word that the first ended inside.
    ReadBuffer buffers[2];
    ReadBuffer* current = &buffers[0];
    ReadBuffer* other = &buffers[1];
    std::size_t kept = 0;  // word characters carried to the start of current
    std::size_t filled = 0;
    bool ok = current->make_room(0);
    if (ok)
        filled = std::fread(current->data, 1, WORD_FILE_PIECE, file);
    bool at_end = filled < WORD_FILE_PIECE;  // end of file or a read error
    while (ok) {
        char* bytes = current->data;
        if (at_end) {
            bytes[filled] = '\0';
            ok = offer_words(bytes, filled, scratch);
            break;
        }
        // The kept bytes are all word characters, so the search for the
        // start of the word that runs to the end never walks back over them
        // again: a word spanning many pieces costs its length once.
        std::size_t complete = filled;
        while (complete > kept && is_word_char(bytes[complete - 1]))
            --complete;
        if (complete == kept) {
            // All one word so far: it grows in place until its end comes.
            // Out of memory before then, it is no word of the file and is
            // left out.
            kept = filled;
            ok = current->make_room(kept);
            if (ok) {
                const std::size_t read = std::fread(current->data + kept, 1, WORD_FILE_PIECE, file);
                filled = kept + read;
                at_end = read < WORD_FILE_PIECE;
            }
            continue;
        }
        const std::size_t carried = filled - complete;
        if (!other->make_room(carried)) {
            offer_words(bytes, complete, scratch);
            ok = false;
            break;
        }
        std::memcpy(other->data, bytes + complete, carried);
        ReadAhead next(file, other->data + carried);
        ok = offer_words(bytes, complete, scratch);
        const std::size_t read = next.finish();
        std::swap(current, other);
        kept = carried;
        filled = carried + read;
        at_end = read < WORD_FILE_PIECE;
    }
    std::fclose(file);
    build_word_list();
    return ok;
}

bool split_words(char* buffer, std::size_t length)
{
    ready_word_table();
    Scratch scratch[MAX_WORKERS];
    const bool ok = offer_words(buffer, length, scratch);
    build_word_list();
    return ok;
}
