#include "word_pieces.h"

#include "chain_index.h"
#include "growing.h"
#include "tokenizer.h"
#include "word_set.h"
#include "workers.h"

#include <sys/mman.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <latch>
#include <limits>

namespace {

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
    // Of the words that the piece before looked up in the set, how many
    // the set held: where few are, as in a list of distinct words, most
    // look-ups are left out.
    std::size_t set_lookups = 0;
    std::size_t set_hits = 0;
    bool look_in_set = true;
    std::size_t unsampled = 0;  // words not looked up since the last one that was
    // The piece's stamp on the short words it notes as new, 0 when it notes
    // none, and the highest stamp that it takes as known.
    std::uint64_t stamp = 0;
    std::uint64_t known_up_to = 0;
    // Whether the piece before found few of its words new. A piece after one
    // that found most new, as in a list of distinct words, notes none:
    // measured on 10 cores, writing each of them to the shared table made 12
    // million distinct numbers load 6% slower, and distinct words 11%.
    bool mostly_repeats = true;
    Growing<Found> found;  // the current piece's new words, first appearances only
    // Open addressing over found: index + 1, or 0 for a free slot.
    Growing<std::uint32_t> seen;
    std::size_t seen_mask = 0;
    Growing<Found> out;  // the grouped words of every piece of the stretch
};

// One per worker that a load may use.
using Scratches = SplitScratch[max_workers];

// Words of the set that the workers met, shared by all of them: one place
// per low bits of the key, the newest winning; 0 is a free place. A word of
// at most 7 bytes is held in its place itself, its bytes with the top bit
// above them and a stamp in bits 56 to 60; any other as the address of the
// set's copy of it in the low 48 bits with bits 48 to 62 of the key above it.
// Most repeats of a word in text cost one look here, and none in the set or in
// the piece's table. Read and written by the workers all at once, as atomics:
// a word is taken as known only once its bytes have been compared, so a place
// overwritten meanwhile costs a look-up, never a wrong answer.
struct KnownWords {
    std::uint64_t* places;
    std::size_t mask;  // one less than the number of places
};

// Chains are handed to the merging workers in groups of 16, so that a group's
// indexes stay in cache while it is merged.
constexpr int group_shift = 4;
constexpr int group_count = word_table_size >> group_shift;

int group_of(int bucket)
{
    return bucket >> group_shift;
}

constexpr std::size_t no_tail = std::numeric_limits<std::size_t>::max();

struct Piece {
    std::size_t begin;
    std::size_t end;
    bool starts_inside;  // bytes[begin - 1] is a word character
    // A word that runs to end is whole: the data end there.
    bool ends_data;
    // The piece is the stretch's lead-in, a word begun before it: not split,
    // its only word is its tail.
    bool lead_in;
    // Word characters from begin on: the rest of a word that an earlier piece
    // began (0 unless starts_inside).
    std::size_t lead;
    // Where a word that runs past end begins, or no_tail. It is this piece's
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
    std::size_t group_start[group_count + 1];
};

// The words that a piece does not know yet are looked up in the set and its
// table of seen words this many at a time, their slots fetched first, so
// that the cache misses of a batch overlap.
constexpr std::size_t seen_batch = 16;
// How many words ahead of the one being merged the set's index slot and the
// word's bytes are fetched.
constexpr std::size_t merge_prefetch_distance = 16;

// Keeps the piece's table of seen words at most half full with `more` words
// added. False when memory runs out.
bool make_room_in_seen(SplitScratch& s, std::size_t more)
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

// Measured on 10 cores, 1 GB of text (468,837 distinct words): 2^17 places
// took 2-5% less time than 2^16, for 0.5 MB more.
constexpr std::size_t known_places = std::size_t(1) << 17;
constexpr std::uint64_t tag_bits = ~address_bits & ~(std::uint64_t(1) << 63);
constexpr std::size_t held_in_place = 7;
static_assert(held_in_place < 8, "short_word_key is for words of below 8 bytes");
// In a piece that leaves most look-ups in the set out, one word in this
// many is looked up all the same, to see whether that should change.
constexpr std::size_t sampled_lookup = 32;

// What the place of a word of at most held_in_place bytes holds, from its
// short_word_bytes: no word holds a NUL, so its bytes tell its length. Taken
// for the first 8 bytes of a longer word, it is no place's: its top byte is
// not 0x80.
constexpr std::uint64_t held_bit = std::uint64_t(1) << 63;

std::uint64_t held_word(std::uint64_t bytes)
{
    return bytes | held_bit;
}

// What a word met is compared with in its place when held_word cannot be
// taken from its bytes at hand: a value that no place holds.
constexpr std::uint64_t matches_no_place = ~std::uint64_t(0);

// A short word found in the set is stamped 0. One that a piece finds new is
// stamped with the piece's number in its round, from 1: a piece takes a word
// stamped at most its own as known, since the set holds it, or an earlier
// piece offers it, or it has it itself. So fewer pieces of a round offer the
// same new word: on 10 cores the first round of 100 MB of text offered
// 136,000-143,000 words in place of 167,500, and the next 38,000-39,000 in
// place of 46,000.
// A stamp left from an earlier round is of a word merged then. Pieces past
// last_stamp note none, and take all stamps.
constexpr int stamp_shift = 56;
constexpr std::uint64_t last_stamp = 31;
// A piece after one that found at most one new word in this many bytes, a
// quarter of the words of 8 bytes, notes its new words.
constexpr std::size_t new_word_bytes = 32;

// The 8th byte of a word of more than held_in_place bytes, XORed with a
// stamp, stays above last_stamp: its first bytes match no short word's place.
constexpr bool stamps_below_word_chars()
{
    for (int c = 0; c < 256; ++c)
        if (word_chars[c] && (std::uint64_t(c) & ~last_stamp) == 0)
            return false;
    return (last_stamp << stamp_shift) < held_bit;
}
static_assert(stamps_below_word_chars());

// Whether a word met, whose place would hold met, is held by a place that
// holds place: the same bytes, and a stamp of at most known_up_to, which the
// rotation brings down to the lowest bits.
bool holds(std::uint64_t place, std::uint64_t met, std::uint64_t known_up_to)
{
    return std::rotr(place ^ met, stamp_shift) <= known_up_to;
}

std::uint64_t word_in_place(const char* word, std::size_t length)
{
    return held_word(short_word_bytes(word, length));
}

// The table of known words, zeroed; without room for it, one_place alone,
// so that most words are looked up in the set. Its pages are all mapped
// here, on one thread: the workers' first writes, all at once, had faulted
// them in through one page table lock, 5% of all samples on 100 MB of
// text.
KnownWords map_known_words(std::uint64_t& one_place)
{
    void* places = mmap(nullptr, known_places * sizeof(std::uint64_t), PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (places == MAP_FAILED)
        return KnownWords{&one_place, 0};
    return KnownWords{static_cast<std::uint64_t*>(places), known_places - 1};
}

void unmap_known_words(KnownWords known)
{
    if (known.mask)
        munmap(known.places, known_places * sizeof(std::uint64_t));
}

// Where the table of known words keeps the word with key.
std::uint64_t& place_of(KnownWords known, std::uint64_t key)
{
    return known.places[key & known.mask];
}

std::uint64_t known_place(KnownWords known, std::uint64_t key)
{
    return std::atomic_ref(place_of(known, key)).load(std::memory_order_relaxed);
}

void set_known_place(KnownWords known, std::uint64_t key, std::uint64_t place)
{
    std::atomic_ref(place_of(known, key)).store(place, std::memory_order_relaxed);
}

void note_known(KnownWords known, const Found& word, const char* copy)
{
    const std::uint64_t place = word.length <= held_in_place ? word_in_place(word.word, word.length)
                                                              : reinterpret_cast<std::uintptr_t>(copy) | (word.key & tag_bits);
    set_known_place(known, word.key, place);
}

// Notes a short word that a piece found new, with the piece's stamp.
void note_new(KnownWords known, const Found& word, std::uint64_t stamp)
{
    set_known_place(known, word.key, word_in_place(word.word, word.length) | stamp << stamp_shift);
}

// Notes the words among pending[0, count) that neither the set nor the piece
// has had yet, in order. The set is only read: no worker adds while pieces
// are split. False when memory runs out.
bool note_words(SplitScratch& s, KnownWords known, Found* pending, std::size_t count)
{
    if (!make_room_in_seen(s, count))
        return false;
    // Where most look-ups are left out, the word of the batch that is
    // looked up all the same, if any.
    const std::size_t sampled = sampled_lookup - 1 - s.unsampled;
    for (std::size_t i = 0; i < count; ++i) {
        Found& word = pending[i];
        word.bucket = std::uint64_t(word_bucket(word.word, word.length));
        // The indexes' own records miss the cache as often as their slots:
        // measured on 10 cores, 1 GB of text, fetching them first took 3%
        // less user time.
        if (s.look_in_set || i == sampled)
            prefetch_word_index(int(word.bucket));
    }
    for (std::size_t i = 0; i < count; ++i) {
        Found& word = pending[i];
        if (s.look_in_set || i == sampled)
            prefetch_word_slot(int(word.bucket), word.key);
        __builtin_prefetch(&s.seen[word.key & s.seen_mask]);
    }
    for (std::size_t i = 0; i < count; ++i) {
        const Found& word = pending[i];
        if (s.look_in_set || ++s.unsampled == sampled_lookup) {
            s.unsampled = 0;
            ++s.set_lookups;
            if (const char* copy = find_word_in_bucket(int(word.bucket), word.word, word.length, word.key)) {
                ++s.set_hits;
                note_known(known, word, copy);
                continue;
            }
        }
        std::size_t slot = word.key & s.seen_mask;
        bool seen = false;
        for (; s.seen[slot] && !seen; slot = (slot + 1) & s.seen_mask) {
            const Found& other = s.found[s.seen[slot] - 1];
            seen = other.key == word.key && other.length == word.length &&
                   same_word_bytes(other.word, word.word, word.length);
        }
        if (seen)
            continue;
        if (!s.found.push(word))
            return false;
        s.seen[slot] = std::uint32_t(s.found.size());
        if (s.stamp && word.length <= held_in_place)
            note_new(known, word, s.stamp);
    }
    return true;
}

// Decides from the piece before whether the piece's words are looked up in
// the set.
void start_piece(SplitScratch& s)
{
    if (s.set_lookups > 0) {
        s.look_in_set = s.set_hits * 4 >= s.set_lookups;
        s.set_lookups = s.set_hits = 0;
    }
}

// Empties the piece's table of seen words for the next piece, which keeps
// its size: pieces are alike, so growing it again through every size would
// be wasted. When the piece had few new words, the table is cleared where
// they lie, the last first, so that each is still found where it lies.
void forget_seen(SplitScratch& s)
{
    if (!s.seen_mask)
        return;
    if (s.found.size() * 8 > s.seen_mask + 1) {
        std::fill_n(s.seen.data(), s.seen_mask + 1, 0);
        return;
    }
    for (std::size_t i = s.found.size(); i-- > 0;) {
        std::size_t slot = s.found[i].key & s.seen_mask;
        while (s.seen[slot] != i + 1)
            slot = (slot + 1) & s.seen_mask;
        s.seen[slot] = 0;
    }
}

// Moves the piece's words from found to the end of the worker's output,
// sorted by chain group and otherwise in order. False when memory runs out.
bool group_found(SplitScratch& s, Piece& p)
{
    const std::size_t count = s.found.size();
    p.found_at = s.out.size();
    // Grown by half again at least: grown by each piece's words alone, a
    // large output was remapped for nearly every piece of a round.
    const std::size_t needed = p.found_at + count;
    if (needed > s.out.capacity() && !s.out.reserve(std::max(needed, s.out.capacity() * 3 / 2)) &&
        !s.out.reserve(needed))
        return false;
    std::size_t* start = p.group_start;
    std::fill_n(start, group_count + 1, 0);
    for (std::size_t i = 0; i < count; ++i)
        ++start[group_of(s.found[i].bucket) + 1];
    for (int g = 0; g < group_count; ++g)
        start[g + 1] += start[g];
    std::size_t next[group_count];
    std::copy_n(start, group_count, next);
    Found* out = s.out.data() + p.found_at;
    for (std::size_t i = 0; i < count; ++i)
        out[next[group_of(s.found[i].bucket)]++] = s.found[i];
    s.out.resize(p.found_at + count);
    return true;
}

// A word of the piece on its way past the table of known words.
struct Met {
    const char* word;
    std::uint64_t key;
    std::size_t length;
    std::uint64_t place;  // a short word's place as it would hold it; no place's for a long one
};

// Words met are checked against the table of known words this many at a
// time, their places fetched as they are met, so that the cache misses of a
// batch overlap; then the long words' copies likewise. Measured on 10 cores,
// 1 GB of text: the loads of the place and the copy had stalled the split
// for half its time; batched, the load takes 11% less time, and with 64
// in place of 32 another 2-4% (16: 10% more).
constexpr std::size_t known_batch = 64;

// Passes the words of met[0, count) that the table of known words does not
// hold on to note_words, in order. False when memory runs out.
bool check_known(SplitScratch& s, KnownWords known, const Met* met, std::size_t count, Found* pending,
                 std::size_t& waiting)
{
    // Whether the table holds the word: a short word's place is compared at
    // once; the long words whose places may hold them are listed, their
    // copies fetched, then compared in a loop of their own, so that the loop
    // passing words on tests one flag, not which kind each word is.
    bool held[known_batch];
    std::size_t long_ones[known_batch];
    std::uint64_t long_places[known_batch];
    std::size_t longs = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const Met& m = met[i];
        const std::uint64_t place = known_place(known, m.key);
        held[i] = holds(place, m.place, s.known_up_to);
        const bool maybe = m.length > held_in_place && place != 0 && (place & ~address_bits) == (m.key & tag_bits);
        long_ones[longs] = i;
        long_places[longs] = place;
        longs += maybe;
        if (maybe)
            __builtin_prefetch(word_in_slot(place) - 1);
    }
    for (std::size_t k = 0; k < longs; ++k) {
        const Met& m = met[long_ones[k]];
        held[long_ones[k]] = copy_holds(word_in_slot(long_places[k]), m.word, m.length);
    }
    for (std::size_t i = 0; i < count; ++i) {
        const Met& m = met[i];
        if (held[i])
            continue;
        pending[waiting++] = Found{m.word, m.key, m.length, 0};
        if (waiting == seen_batch) {
            waiting = 0;
            if (!note_words(s, known, pending, seen_batch))
                return false;
        }
    }
    return true;
}

// Splits one piece of the buffer: notes its words and writes NUL over the
// separator ending each word, touching no byte outside the piece.
void split_piece(char* buffer, Piece& p, std::size_t index, int worker, SplitScratch& s, KnownWords known)
{
    p.worker = worker;
    s.found.clear();
    if (p.lead_in) {
        p.failed = !group_found(s, p);
        return;
    }
    start_piece(s);
    s.stamp = index < last_stamp && s.mostly_repeats ? index + 1 : 0;
    s.known_up_to = std::min<std::uint64_t>(index + 1, last_stamp);
    std::size_t from = p.begin;
    if (p.starts_inside) {
        while (from < p.end && is_word_char(buffer[from]))
            ++from;
        p.lead = from - p.begin;
        if (from < p.end)
            buffer[from] = '\0';
    }
    Met met[known_batch];
    std::size_t meeting = 0;
    Found pending[seen_batch];
    std::size_t waiting = 0;
    bool ok = true;
    for_each_run(buffer, from, p.end, [&](std::size_t start, std::size_t end) {
        if (end < p.end) {
            buffer[end] = '\0';
        } else if (!p.ends_data) {
            p.tail = start;
            return;
        }
        const char* word = buffer + start;
        const std::size_t length = end - start;
        Met& m = met[meeting++];
        m.word = word;
        m.length = length;
        if (length <= 16 && end >= p.begin + 8) {
            // The bytes before a word are read with it where they lie in
            // the piece, which no other worker writes. Measured on one core,
            // 100 MB of text, for words below 8 bytes: 12% less user time;
            // 4% on 10 cores, 1 GB. Up to 16 bytes on the one path: 1-3%
            // less again.
            std::uint64_t first;
            m.key = word_key_before(buffer + end, length, first);
            m.place = held_word(first);
        } else if (length <= held_in_place) {
            const std::uint64_t bytes = short_word_bytes(word, length);
            m.key = short_word_key(bytes, length);
            m.place = held_word(bytes);
        } else {
            m.key = word_key(word, length);
            m.place = matches_no_place;
        }
        __builtin_prefetch(&place_of(known, m.key));
        if (meeting == known_batch) {
            ok = ok && check_known(s, known, met, meeting, pending, waiting);
            meeting = 0;
        }
    });
    ok = ok && check_known(s, known, met, meeting, pending, waiting);
    ok = ok && note_words(s, known, pending, waiting);
    s.mostly_repeats = s.found.size() * new_word_bytes <= p.end - p.begin;
    p.failed = !ok || !group_found(s, p);
    forget_seen(s);
}

// Reads size bytes at offset into bytes; fewer at the end of the file or on
// a read error.
std::size_t read_at(int fd, char* bytes, std::size_t size, off_t offset)
{
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = pread(fd, bytes + got, size - got, offset + off_t(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += std::size_t(n);
    }
    return got;
}

// Reads the byte before offset into before and size bytes at offset into
// bytes, in one call where the file gives them at once; returns how many of
// the size bytes came, fewer at the end of the file or on a read error.
std::size_t read_with_byte_before(int fd, char& before, char* bytes, std::size_t size, off_t offset)
{
    iovec parts[] = {{&before, 1}, {bytes, size}};
    ssize_t n;
    do
        n = preadv(fd, parts, 2, offset - 1);
    while (n < 0 && errno == EINTR);
    if (n < 1)
        return read_at(fd, bytes, size, offset);
    const std::size_t got = std::size_t(n) - 1;
    return got + read_at(fd, bytes + got, size - got, offset + off_t(got));
}

// Reads the piece's bytes that are not there yet, and learns whether the
// byte before it is a word character: read again from the file, with the
// piece, since the worker reading the piece before may not have it yet. A
// short read ends the data in this piece.
void fill_piece(const Stretch& in, Piece& p)
{
    if (in.fd < 0 || p.lead_in || p.end <= in.read_from)
        return;
    const std::size_t from = std::max(p.begin, in.read_from);
    const off_t offset = in.offset + off_t(from - in.read_from);
    char* bytes = in.buffer + from;
    std::size_t got;
    if (p.begin > in.read_from) {
        char before = 0;
        got = read_with_byte_before(in.fd, before, bytes, p.end - from, offset);
        p.starts_inside = is_word_char(before);
    } else {
        got = read_at(in.fd, bytes, p.end - from, offset);
    }
    if (got < p.end - from) {
        p.end = from + got;
        p.ends_data = true;
    }
}

// Each piece is a share of the bytes left where it begins, so that the pieces
// shrink toward the stretch's end and the workers run out of them at about
// the same time. Measured on 10 cores, 1 GB of text: with equal pieces, four
// per worker, the workers waited at the meeting for a sixth of their time;
// with these, a quarter less, and the load took 6% less time.
// No piece is so small that its per-piece work shows, nor so large that its
// table of new words grows past what equal pieces need.
constexpr std::size_t shares_of_the_rest = 2;  // per worker
constexpr std::size_t smallest_piece = std::size_t(16) << 10;
constexpr std::size_t largest_piece = std::size_t(64) << 10;

int workers_for(std::size_t length)
{
    return length < parallel_split_from ? 1 : available_cores();
}

// Where the piece that begins at `begin` of length bytes ends.
std::size_t piece_end(std::size_t begin, std::size_t length, int workers)
{
    if (workers == 1)
        return length;
    const std::size_t rest = length - begin;
    const std::size_t share = rest / (shares_of_the_rest * std::size_t(workers));
    const std::size_t size = std::clamp(share, smallest_piece, largest_piece);
    return rest < size + smallest_piece ? length : begin + size;
}

// How many pieces piece_end cuts length bytes in.
std::size_t count_pieces(std::size_t length, int workers)
{
    std::size_t count = 1;
    for (std::size_t end = piece_end(0, length, workers); end < length; end = piece_end(end, length, workers))
        ++count;
    return count;
}

// The stretch's pieces: its lead-in, if any, then the pieces of the bytes
// after it, laid out in room. Null when memory runs out.
Piece* cut_pieces(const Stretch& in, Growing<Piece>& room, std::size_t& total)
{
    const std::size_t length = in.length - in.lead_in;
    const int workers = workers_for(length);
    const std::size_t count = length ? count_pieces(length, workers) : 0;
    const std::size_t first = in.lead_in > 0 ? 1 : 0;
    total = first + count;
    // At least one, so that an empty stretch is not taken for exhausted
    // memory.
    if (!room.reserve(std::max<std::size_t>(total, 1)))
        return nullptr;
    Piece* pieces = room.data();
    // All but the group starts, which group_found writes whole: cleared
    // with the rest, 2 KB a piece, they took cutting on one thread from 1.7
    // to 8 ms in all on 1 GB of text, 10 cores.
    for (std::size_t i = 0; i < total; ++i)
        std::memset(&pieces[i], 0, offsetof(Piece, group_start));
    if (first) {
        pieces[0].end = in.lead_in;
        pieces[0].lead_in = true;
        pieces[0].tail = 0;
        pieces[0].ends_data = count == 0 && in.ends_data;
    }
    for (std::size_t i = 0, begin = 0; i < count; ++i) {
        Piece& p = pieces[first + i];
        p.begin = in.lead_in + begin;
        begin = piece_end(begin, length, workers);
        p.end = in.lead_in + begin;
        p.ends_data = i + 1 == count && in.ends_data;
        // Read here, before any worker writes NUL over a separator; bytes to
        // be read are looked at by the worker that reads them.
        if (p.begin > 0 && p.begin - 1 < (in.fd < 0 ? in.length : in.read_from))
            p.starts_inside = is_word_char(in.buffer[p.begin - 1]);
        p.tail = no_tail;
    }
    return pieces;
}

// Points each of pieces[0, split) at its words and gives its tail word, if
// any, its end: the pieces that the word covers whole have it all as their
// lead. A tail that runs on past the stretch is not offered but carried.
// Returns how many words the pieces offer in all.
std::size_t settle_tails(const Stretch& in, Piece* pieces, std::size_t split, Scratches& scratch,
                         Offered& result)
{
    std::size_t offered = 0;
    for (std::size_t i = 0; i < split; ++i) {
        Piece& p = pieces[i];
        p.found = scratch[p.worker].out.data() + p.found_at;
        offered += p.group_start[group_count];
        if (p.tail == no_tail)
            continue;
        std::size_t j = i + 1;
        while (j < split && pieces[j].lead == pieces[j].end - pieces[j].begin && !pieces[j].ends_data)
            ++j;
        if (j == split && !pieces[split - 1].ends_data) {
            result.carried = p.tail;
            p.tail = no_tail;
            break;
        }
        // Past the last piece only from a lead-in that the data end behind.
        const std::size_t end = j < split ? pieces[j].begin + pieces[j].lead : result.valid;
        const std::size_t size = end - p.tail;
        const char* word = in.buffer + p.tail;
        p.tail_word = Found{word, word_key(word, size), size, std::uint64_t(word_bucket(word, size))};
        ++offered;
    }
    return offered;
}

// Adds found[0, count) in order. False when memory ran out.
bool add_found(const Found* found, std::size_t count, int worker, std::size_t& added)
{
    const auto fetch = [found](std::size_t k) {
        prefetch_word_slot(int(found[k].bucket), found[k].key);
        __builtin_prefetch(found[k].word);
    };
    // A piece offers a group a few dozen words: those that the loop below
    // would not fetch ahead are fetched first.
    for (std::size_t k = 0; k < std::min(count, merge_prefetch_distance); ++k)
        fetch(k);
    for (std::size_t k = 0; k < count; ++k) {
        if (k + merge_prefetch_distance < count)
            fetch(k + merge_prefetch_distance);
        const Found& f = found[k];
        const Added result = add_word_in_bucket(worker, int(f.bucket), f.word, f.length, f.key);
        if (result == Added::out_of_memory)
            return false;
        added += result == Added::added;
    }
    return true;
}

// Adds the words of one piece that fall in chain group g, in order, then its
// tail word if that falls in g. False when memory ran out.
bool merge_piece_group(const Piece& p, int g, int worker, std::size_t& added)
{
    if (!add_found(p.found + p.group_start[g], p.group_start[g + 1] - p.group_start[g], worker, added))
        return false;
    return p.tail == no_tail || group_of(int(p.tail_word.bucket)) != g || add_found(&p.tail_word, 1, worker, added);
}

// Adds all words of one piece, then its tail word. False when memory ran
// out.
bool merge_piece(const Piece& p, int worker, std::size_t& added)
{
    return add_found(p.found, p.group_start[group_count], worker, added) &&
           (p.tail == no_tail || add_found(&p.tail_word, 1, worker, added));
}

// Below this many words offered by a stretch, they are merged on one thread,
// piece by piece, between the phases: in text, once most words are known, a
// stretch offers a few, and every worker walking every piece for its groups,
// and meeting once more after, would cost more.
constexpr std::size_t parallel_merge_from = std::size_t(1) << 12;

// Where the share of chain groups of worker w of workers begins.
int first_group(int w, int workers)
{
    return w * group_count / workers;
}

// One stretch on its way through the two phases, and the next ones: the
// workers stay for all of them, meeting between phases.
struct Rounds {
    NextStretch next;
    void* context;
    Scratches scratch;
    KnownWords known;
    Stretch in;
    Offered result;
    // Kept from round to round: allocated for each, the pieces of a round,
    // over 100 KB on 10 cores, took cutting from 1.6 ms to 4-4.7 ms in all
    // on 100 MB of text, on one thread while the others waited.
    Growing<Piece> room_for_pieces;
    Piece* pieces = nullptr;
    std::size_t count = 0;
    std::size_t split = 0;    // the pieces to merge
    std::size_t offered = 0;  // the words they offer
    std::atomic<std::size_t> next_piece{0};
    // The next chain group to merge of each worker's share, on a line of its
    // own. A worker merges its own share, then helps with the others': so a
    // chain is merged by the same worker round after round, which has its
    // index and newest words at hand (100 MB of text on 10 cores: the merges
    // took 16.9 ms in all, against 20.1 with each group taken by whichever
    // worker came for one next).
    struct alignas(64) NextGroup {
        std::atomic<int> group{0};
    };
    NextGroup next_group[max_workers] = {};
    int workers = 1;
    std::atomic<bool> exhausted{false};
    std::size_t added[max_workers] = {};
    bool merge_in_parallel = false;  // this stretch's merge is a phase of its own
    bool first_round = true;  // the stretch being offered is the first
    bool ok = true;
    bool done = false;
};

// A worker's arrays grow to the most new words that its pieces of one round
// held, as at the start of a text, and would keep that room while the set
// grows: room beyond four times what the last round used is given back, and
// the output emptied for the next round.
void give_back_room(SplitScratch& s)
{
    const std::size_t used = std::max<std::size_t>(s.out.size(), 1024);
    if (s.out.capacity() > 4 * used)
        s.out.shrink(2 * used);
    // The output of a round holds every piece's new words, more than any one
    // piece's.
    if (s.found.capacity() > 4 * used)
        s.found.shrink(2 * used);
    // The table of seen words is built again at its next piece's size.
    if (s.seen.capacity() > 8 * used) {
        s.seen.shrink(1024);
        s.seen_mask = 0;
    }
    s.out.clear();
}

// In the first round most of a piece's words are new, as at the start of a
// text. Grown from nothing a doubling at a time, by all workers at once, the
// workers' arrays took the first round of 100 MB of text on 10 cores from
// 5.1 to 8.1 ms (medians of 21); reserved as the workers began, no less.
// Only the room used is touched, and what the round leaves unused is given
// back after it.
constexpr std::size_t first_round_words = 8192;

// Called by each worker before the workers begin. A failed reservation is
// left to the growth that the words need.
void reserve_first_round(SplitScratch& s)
{
    s.found.reserve(first_round_words);
    s.out.reserve(2 * first_round_words);
}

// Cuts the stretch in pieces for the first phase. False when memory runs
// out.
bool start_round(Rounds& r)
{
    r.result = Offered{true, r.in.length, r.in.length};
    r.pieces = cut_pieces(r.in, r.room_for_pieces, r.count);
    r.next_piece = 0;
    for (int w = 0; w < r.workers; ++w)
        r.next_group[w].group = first_group(w, r.workers);
    return r.pieces != nullptr;
}

// The first phase, a worker's share: pieces read, if need be, and split.
// Each worker gives back its own room first, all at once rather than one
// after another between the phases (100 MB of text: 1.6-2 ms in all); not
// before the first round, whose room was reserved for it.
void split_share(Rounds& r, int worker)
{
    if (!r.first_round)
        give_back_room(r.scratch[worker]);
    for (std::size_t i; (i = r.next_piece++) < r.count;) {
        fill_piece(r.in, r.pieces[i]);
        split_piece(r.in.buffer, r.pieces[i], i, worker, r.scratch[worker], r.known);
    }
}

// Between the phases: the pieces to merge are those up to the first that ran
// out of memory, and none after the one where the data end; their tails are
// settled and the array's room reserved for every word they offer, so that
// no addition can be refused for its sake.
void after_split(Rounds& r)
{
    std::size_t& split = r.split;
    split = 0;
    while (split < r.count && !r.pieces[split].failed && !(split > 0 && r.pieces[split - 1].ends_data))
        ++split;
    if (split > 0 && r.pieces[split - 1].ends_data)
        r.result.valid = r.result.carried = r.pieces[split - 1].end;
    r.result.ok = split == r.count || (split > 0 && r.pieces[split - 1].ends_data);
    r.offered = settle_tails(r.in, r.pieces, split, r.scratch, r.result);
    if (!reserve_words(r.offered)) {
        r.result.ok = false;
        split = 0;
    }
}

// A piece offers a chain group a word or two, written by the worker that
// split it: what merging a group of piece i reads misses the cache, and is
// fetched this many pieces ahead, first where the group's words lie, then
// the words. Measured on 10 cores, 100 MB of text: the merge's share of the
// samples fell from 16% to 14%; 4 pieces ahead did less.
constexpr std::size_t merge_piece_lookahead = 8;

void fetch_piece_group(const Rounds& r, std::size_t i, int g)
{
    if (i < r.split) {
        __builtin_prefetch(&r.pieces[i].found);
        __builtin_prefetch(&r.pieces[i].group_start[g]);
    }
}

void fetch_group_words(const Rounds& r, std::size_t i, int g)
{
    if (i < r.split)
        __builtin_prefetch(r.pieces[i].found + r.pieces[i].group_start[g]);
}

// Adds the words of every piece that fall in chain group g, in piece order.
// False when memory ran out.
bool merge_group(const Rounds& r, int g, int worker, std::size_t& added)
{
    for (std::size_t i = 0; i < r.split; ++i) {
        fetch_piece_group(r, i + 2 * merge_piece_lookahead, g);
        fetch_group_words(r, i + merge_piece_lookahead, g);
        if (!merge_piece_group(r.pieces[i], g, worker, added))
            return false;
    }
    return true;
}

// The second phase, a worker's share: the words of the pieces into the set,
// in piece order within each chain, by groups of chains.
void merge_share(Rounds& r, int worker)
{
    // Counted here and stored once: neighbouring counters share a cache
    // line.
    std::size_t added = 0;
    for (int k = 0; k < r.workers; ++k) {
        const int owner = (worker + k) % r.workers;
        const int end = first_group(owner + 1, r.workers);
        for (int g; !r.exhausted && (g = r.next_group[owner].group++) < end;)
            if (!merge_group(r, g, worker, added))
                r.exhausted = true;
    }
    r.added[worker] = added;
}

// The words of the pieces into the set on this thread alone, piece by
// piece, with the first worker's arena: no worker runs meanwhile.
void merge_alone(Rounds& r)
{
    std::size_t& added = r.added[0];
    for (std::size_t i = 0; i < r.split && !r.exhausted; ++i)
        r.exhausted = !merge_piece(r.pieces[i], 0, added);
}

// After the second phase: the words counted, and the next stretch begun.
void after_merge(Rounds& r)
{
    for (std::size_t& n : r.added) {
        word_count += int(n);
        n = 0;
    }
    r.pieces = nullptr;
    r.first_round = false;
    r.ok = r.ok && r.result.ok && !r.exhausted;
    r.done = !r.ok || !r.next(r.context, &r.result, r.in);
    if (!r.done && !start_round(r)) {
        r.ok = false;
        r.done = true;
    }
}

}  // namespace

std::size_t word_piece_count(std::size_t length)
{
    return count_pieces(length, workers_for(length));
}

std::size_t word_piece_begin(std::size_t length, std::size_t i)
{
    const int workers = workers_for(length);
    std::size_t begin = 0;
    for (; i > 0 && begin < length; --i)
        begin = piece_end(begin, length, workers);
    return begin;
}

bool offer_stretches(NextStretch next, void* context)
{
    Rounds r{next, context, {}, {}, {}, {}, {}};
    if (!next(context, nullptr, r.in))
        return true;
    const int workers = workers_for(r.in.length - r.in.lead_in);
    r.workers = workers;
    if (!start_round(r))
        return false;
    std::uint64_t one_place = 0;
    r.known = map_known_words(one_place);
    // Between the phases; a small merge is done here, and the next stretch
    // begun at once.
    const auto between_phases = [&r]() noexcept {
        if (r.merge_in_parallel) {
            r.merge_in_parallel = false;
            after_merge(r);
            return;
        }
        after_split(r);
        r.merge_in_parallel = r.offered >= parallel_merge_from;
        if (!r.merge_in_parallel) {
            merge_alone(r);
            after_merge(r);
        }
    };
    std::barrier meet(workers, between_phases);
    // The workers begin once all are started: a thread's stack is mapped
    // while the process's memory is locked, which the page faults of the
    // workers already splitting held up (100 MB of text on 10 cores: the
    // last worker started after 2.5-5 ms, now all after 1.2-2.3).
    std::latch all_started(workers);
    const auto work = [&](int worker) {
        if (workers > 1)
            reserve_first_round(r.scratch[worker]);
        all_started.arrive_and_wait();
        while (!r.done) {
            split_share(r, worker);
            meet.arrive_and_wait();
            if (r.merge_in_parallel) {
                merge_share(r, worker);
                meet.arrive_and_wait();
            }
        }
    };
    // The workers that could not be started are not waited for.
    run_workers(workers, work, [&](int missing) {
        all_started.count_down(missing);
        for (int i = 0; i < missing; ++i)
            meet.arrive_and_drop();
    });
    unmap_known_words(r.known);
    return r.ok;
}
