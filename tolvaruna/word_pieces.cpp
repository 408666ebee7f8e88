#include "word_pieces.h"

#include "tokenizer.h"
#include "word_file.h"
#include "word_set.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <limits>

namespace {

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

// A piece's words are looked up in its table of seen words this many at a
// time, their slots fetched first, so that the cache misses of a batch
// overlap.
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

// Notes the words among pending[0, count) that the piece has not had yet, in
// order. False when memory runs out.
bool note_words(SplitScratch& s, const Found* pending, std::size_t count)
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

// Moves the piece's words from found to the end of the worker's output,
// sorted by chain group and otherwise in order. False when memory runs out.
bool group_found(SplitScratch& s, Piece& p)
{
    const std::size_t count = s.found.size();
    p.found_at = s.out.size();
    if (!s.out.reserve(p.found_at + count))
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

// Splits one piece of buffer[0, length): notes its words and writes NUL over
// the separator ending each word, touching no byte outside the piece.
void split_piece(char* buffer, std::size_t length, Piece& p, int worker, SplitScratch& s)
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
    Found pending[seen_batch];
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
        if (waiting == seen_batch) {
            ok = ok && note_words(s, pending, waiting);
            waiting = 0;
        }
    });
    ok = ok && note_words(s, pending, waiting);
    p.worker = worker;
    p.failed = !ok || !group_found(s, p);
}

// Below this many bytes one thread splits and merges alone: starting the
// others would cost more than they save.
constexpr std::size_t parallel_split_from = std::size_t(1) << 20;
// Pieces per worker, so that an unlucky piece does not hold up the rest, but
// none so small that its per-piece work shows.
constexpr std::size_t pieces_per_worker = 4;
constexpr std::size_t smallest_piece = std::size_t(256) << 10;

int workers_for(std::size_t length)
{
    return length < parallel_split_from ? 1 : available_cores();
}

// Null when memory runs out.
Piece* cut_pieces(const char* buffer, std::size_t length, std::size_t count)
{
    Piece* pieces = static_cast<Piece*>(std::calloc(count, sizeof(Piece)));
    if (!pieces)
        return nullptr;
    for (std::size_t i = 0; i < count; ++i) {
        Piece& p = pieces[i];
        p.begin = length / count * i;
        p.end = i + 1 == count ? length : length / count * (i + 1);
        // Read here, before any worker writes NUL over a separator.
        p.starts_inside = p.begin > 0 && is_word_char(buffer[p.begin - 1]);
        p.tail = no_tail;
    }
    return pieces;
}

// The first phase: every piece split, side by side. Returns how many pieces
// from the first on split without running out of memory.
std::size_t split_pieces(char* buffer, std::size_t length, Piece* pieces, std::size_t count, int workers,
                         Scratches& scratch)
{
    for (int w = 0; w < workers; ++w)
        scratch[w].out.clear();
    std::atomic<std::size_t> next_piece{0};
    run_workers(workers, [&](int worker) {
        for (std::size_t i; (i = next_piece++) < count;)
            split_piece(buffer, length, pieces[i], worker, scratch[worker]);
    });
    std::size_t split = 0;
    while (split < count && !pieces[split].failed)
        ++split;
    return split;
}

// Points each of pieces[0, split) at its words and gives its tail word, if
// any, its end: the pieces that the word covers whole have it all as their
// lead. Returns how many words the pieces offer in all.
std::size_t settle_tails(const char* buffer, std::size_t length, Piece* pieces, std::size_t count,
                         std::size_t split, Scratches& scratch)
{
    std::size_t offered = 0;
    for (std::size_t i = 0; i < split; ++i) {
        Piece& p = pieces[i];
        p.found = scratch[p.worker].out.data() + p.found_at;
        offered += p.group_start[group_count];
        if (p.tail == no_tail)
            continue;
        std::size_t j = i + 1;
        while (j < count && pieces[j].lead == pieces[j].end - pieces[j].begin)
            ++j;
        const std::size_t end = j < count ? pieces[j].begin + pieces[j].lead : length;
        const std::size_t size = end - p.tail;
        const char* word = buffer + p.tail;
        p.tail_word = Found{word, word_key(word, size), size, std::uint64_t(word_bucket(word, size))};
        ++offered;
    }
    return offered;
}

// Adds the words of one piece that fall in chain group g, in order, then its
// tail word if that falls in g. False when memory ran out.
bool merge_piece_group(const Piece& p, int g, int worker, std::size_t& added)
{
    const auto add = [&](const Found& f) {
        const Added result = add_word_in_bucket(worker, int(f.bucket), f.word, f.length, f.key);
        added += result == Added::added;
        return result != Added::out_of_memory;
    };
    const Found* found = p.found + p.group_start[g];
    const std::size_t count = p.group_start[g + 1] - p.group_start[g];
    for (std::size_t k = 0; k < count; ++k) {
        if (k + merge_prefetch_distance < count) {
            const Found& ahead = found[k + merge_prefetch_distance];
            prefetch_word_slot(int(ahead.bucket), ahead.key);
            __builtin_prefetch(ahead.word);
        }
        if (!add(found[k]))
            return false;
    }
    if (p.tail != no_tail && group_of(int(p.tail_word.bucket)) == g)
        return add(p.tail_word);
    return true;
}

// The second phase: the words of pieces[0, split) into the set, in piece
// order within each chain, the groups of chains shared out among the
// workers. False when memory ran out; the chains that were merged until then
// keep their words.
bool merge_pieces(const Piece* pieces, std::size_t split, int workers)
{
    std::atomic<int> next_group{0};
    std::atomic<bool> exhausted{false};
    std::size_t added[max_workers] = {};
    run_workers(std::min(workers, group_count), [&](int worker) {
        // Counted here and stored once: neighbouring counters share a cache
        // line.
        std::size_t added_here = 0;
        for (int g; !exhausted && (g = next_group++) < group_count;) {
            for (std::size_t i = 0; i < split; ++i) {
                if (!merge_piece_group(pieces[i], g, worker, added_here)) {
                    exhausted = true;
                    break;
                }
            }
        }
        added[worker] = added_here;
    });
    for (std::size_t n : added)
        word_count += int(n);
    return !exhausted;
}

}  // namespace

std::size_t word_piece_count(std::size_t length)
{
    if (workers_for(length) == 1)
        return 1;
    return std::clamp<std::size_t>(length / smallest_piece, 1, std::size_t(workers_for(length)) * pieces_per_worker);
}

bool offer_words(char* buffer, std::size_t length, Scratches& scratch)
{
    if (length == 0)
        return true;
    const int workers = workers_for(length);
    const std::size_t count = word_piece_count(length);
    Piece* pieces = cut_pieces(buffer, length, count);
    if (!pieces)
        return false;
    std::size_t split = split_pieces(buffer, length, pieces, count, workers, scratch);
    const std::size_t offered = settle_tails(buffer, length, pieces, count, split, scratch);
    // With the array's room for every word of the split pieces reserved, no
    // addition can be refused for its sake.
    bool ok = split == count;
    if (!reserve_words(offered)) {
        ok = false;
        split = 0;
    }
    ok = merge_pieces(pieces, split, workers) && ok;
    std::free(pieces);
    return ok;
}
