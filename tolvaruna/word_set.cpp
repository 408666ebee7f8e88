#include "word_set.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iterator>

// On cache-line boundaries, like the indexes, so that workers merging
// different groups of chains share no line.
alignas(64) WordEntry* word_table[WORD_TABLE_SIZE];
int word_count;
char** word_list;
bool word_table_ready;

namespace {

// Bump allocation from chunks linked through their first bytes, so that the
// reset can free them. A block longer than a chunk gets a chunk of its own.
class Arena {
public:
    // Null when memory is exhausted.
    char* allocate(std::size_t size)
    {
        if (std::size_t(end_ - next_) >= size) {
            char* block = next_;
            next_ += size;
            return block;
        }
        if (size > CHUNK - HEADER)
            return add_chunk(HEADER + size);
        char* data = add_chunk(CHUNK);
        if (!data)
            return nullptr;
        next_ = data + size;
        end_ = data + (CHUNK - HEADER);
        return data;
    }

    // Takes back the block of the last allocate, which came from the chunk
    // being filled.
    void give_back(std::size_t size) { next_ -= size; }

    void free_all()
    {
        while (chunks_) {
            Chunk* previous = chunks_->previous;
            std::free(chunks_);
            chunks_ = previous;
        }
        next_ = end_ = nullptr;
    }

private:
    struct alignas(16) Chunk {
        Chunk* previous;
    };
    static constexpr std::size_t HEADER = sizeof(Chunk);
    static constexpr std::size_t CHUNK = std::size_t(1) << 20;

    char* add_chunk(std::size_t size)
    {
        Chunk* chunk = static_cast<Chunk*>(std::malloc(size));
        if (!chunk)
            return nullptr;
        chunk->previous = chunks_;
        chunks_ = chunk;
        return reinterpret_cast<char*>(chunk) + HEADER;
    }

    char* next_ = nullptr;
    char* end_ = nullptr;
    Chunk* chunks_ = nullptr;
};

// Entries and word bytes apart, so that neither pads the other.
struct WorkerArenas {
    Arena entries;
    Arena bytes;
};

WorkerArenas arenas[MAX_WORKERS];

// Each chain's index: open addressing with linear probing, at most three
// quarters full. A slot holds the address of the entry's word in its low 48
// bits (user-space addresses on Linux fit) and the top 16 bits of the word's
// key as a tag, so that a probe reads the word only when the tags agree; 0 is
// a free slot. The index stores no key: growing recomputes it from the word.
constexpr std::uint64_t ADDRESS_BITS = (std::uint64_t(1) << 48) - 1;

struct ChainIndex {
    std::uint64_t* slots;
    std::size_t mask;   // slot count - 1, or 0 before the chain's first word
    std::size_t count;  // entries in the chain
};

alignas(64) ChainIndex indexes[WORD_TABLE_SIZE];
// Entries of each chain that the array holds: the rest, from the head, are
// new since the last rebuild.
std::size_t listed[WORD_TABLE_SIZE];
// The array's block: word_list once it has been built, with room reserved
// beyond word_count.
char** list_block;
std::size_t list_capacity;

std::uint64_t load64(const char* p)
{
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

std::uint64_t load32(const char* p)
{
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

std::uint64_t mix(std::uint64_t a, std::uint64_t b)
{
    const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
    return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}

constexpr std::uint64_t K0 = 0xa0761d6478bd642full;
constexpr std::uint64_t K1 = 0xe7037ed1a0b428dbull;

WORD hash_of_tail(const char* word, std::size_t length)
{
    WORD sum = 0;
    for (std::size_t i = length > 15 ? length - 15 : 0; i < length; ++i) {
        sum = WORD(sum + static_cast<signed char>(word[i]));
        sum = WORD(sum << 1);
    }
    return WORD(sum + (sum >> 8));
}

const char* word_in(std::uint64_t slot)
{
    return reinterpret_cast<const char*>(static_cast<std::uintptr_t>(slot & ADDRESS_BITS));
}

// Each copy of the index's words is preceded by its length, or 255 for 255
// and more, so that most comparisons need neither strlen nor strcmp.
constexpr std::size_t LONG_LENGTH = 255;

std::size_t length_of(const char* copy)
{
    const std::size_t stored = static_cast<unsigned char>(copy[-1]);
    return stored < LONG_LENGTH ? stored : std::strlen(copy);
}

bool same_word(const char* copy, const char* word, std::size_t length)
{
    const std::size_t stored = static_cast<unsigned char>(copy[-1]);
    if (length < LONG_LENGTH)
        return stored == length && same_word_bytes(copy, word, length);
    return stored == LONG_LENGTH && std::strncmp(copy, word, length) == 0 && copy[length] == '\0';
}

void place(std::uint64_t* slots, std::size_t mask, std::uint64_t key, std::uint64_t slot)
{
    std::size_t i = key & mask;
    while (slots[i])
        i = (i + 1) & mask;
    slots[i] = slot;
}

// Keeps the chain's index at most three quarters full with one more word.
// False when memory runs out; the index is then unchanged.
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
    // The words lie all over the arenas: fetch them a few slots ahead.
    constexpr std::size_t AHEAD = 8;
    for (std::size_t i = 0; i < size; ++i) {
        if (i + AHEAD < size)
            __builtin_prefetch(word_in(index.slots[i + AHEAD]));
        if (const std::uint64_t slot = index.slots[i]) {
            const char* word = word_in(slot);
            place(slots, grown - 1, word_key(word, length_of(word)), slot);
        }
    }
    std::free(index.slots);
    index.slots = slots;
    index.mask = grown - 1;
    return true;
}

}  // namespace

WORD word_hash(const char* word)
{
    return hash_of_tail(word, std::strlen(word));
}

int word_bucket(const char* word, std::size_t length)
{
    return hash_of_tail(word, length) & 0xFFF;
}

std::uint64_t word_key(const char* word, std::size_t length)
{
    if (length >= 8) {
        std::uint64_t hash = mix(load64(word) ^ K0, length ^ K1);
        for (std::size_t i = 8; i < length; i += 8)
            hash = mix(hash ^ load64(word + std::min(i, length - 8)), K1);
        return hash;
    }
    std::uint64_t bytes = 0;
    if (length >= 4) {
        bytes = load32(word) | (load32(word + length - 4) << (8 * (length - 4)));
    } else {
        for (std::size_t i = 0; i < length; ++i)
            bytes |= std::uint64_t(static_cast<unsigned char>(word[i])) << (8 * i);
    }
    return mix(bytes ^ K0, length ^ K1);
}

char* copy_word(const char* word)
{
    const std::size_t size = std::strlen(word) + 1;
    char* copy = arenas[0].bytes.allocate(size);
    if (copy)
        std::memcpy(copy, word, size);
    return copy;
}

Added add_word_in_bucket(int worker, int bucket, const char* word, std::size_t length, std::uint64_t key)
{
    ChainIndex& index = indexes[bucket];
    const std::uint64_t tag = key & ~ADDRESS_BITS;
    if (index.slots) {
        for (std::size_t i = key & index.mask; const std::uint64_t slot = index.slots[i]; i = (i + 1) & index.mask)
            if ((slot & ~ADDRESS_BITS) == tag && same_word(word_in(slot), word, length))
                return Added::present;
    }
    WorkerArenas& arena = arenas[worker];
    if (!make_room_for_one(index))
        return Added::out_of_memory;
    WordEntry* entry = reinterpret_cast<WordEntry*>(arena.entries.allocate(sizeof(WordEntry)));
    if (!entry)
        return Added::out_of_memory;
    char* copy = arena.bytes.allocate(1 + length + 1);
    if (!copy) {
        arena.entries.give_back(sizeof(WordEntry));
        return Added::out_of_memory;
    }
    *copy++ = char(std::min(length, LONG_LENGTH));
    std::memcpy(copy, word, length);
    copy[length] = '\0';
    entry->word = copy;
    entry->next = word_table[bucket];
    word_table[bucket] = entry;
    ++index.count;
    place(index.slots, index.mask, key, reinterpret_cast<std::uintptr_t>(copy) | tag);
    return Added::added;
}

void prefetch_word_slot(int bucket, std::uint64_t key)
{
    const ChainIndex& index = indexes[bucket];
    if (index.slots)
        __builtin_prefetch(&index.slots[key & index.mask]);
}

bool reserve_words(std::size_t more)
{
    if (more > std::size_t(INT_MAX - word_count))
        return false;
    const std::size_t needed = std::size_t(word_count) + more;
    if (needed <= list_capacity)
        return true;
    // Large blocks grow by remapping their pages, not by copying them.
    std::size_t grown = std::max({needed, list_capacity + list_capacity / 2, std::size_t(16)});
    void* block = std::realloc(list_block, grown * sizeof(char*));
    if (!block) {
        grown = needed;
        block = std::realloc(list_block, grown * sizeof(char*));
        if (!block)
            return false;
    }
    list_block = static_cast<char**>(block);
    list_capacity = grown;
    if (word_list)
        word_list = list_block;
    return true;
}

bool add_word(const char* word)
{
    // Only a direct caller can add before the tokenizer's first pass, which
    // must then not empty the chains: word_count and the index would count
    // entries that no chain reaches.
    word_table_ready = true;
    if (!reserve_words(1))
        return false;
    const std::size_t length = std::strlen(word);
    const Added added = add_word_in_bucket(0, word_bucket(word, length), word, length, word_key(word, length));
    if (added == Added::added)
        ++word_count;
    return added != Added::out_of_memory;
}

void build_word_list()
{
    // Room for word_count words was reserved before each was added; only a
    // set that never gained one may lack a block. Without it word_count is 0
    // and word_list may stay null.
    if (!list_block)
        reserve_words(1);
    // Where each chain's words begin in the array now, and where they began
    // after the last rebuild.
    static std::size_t start[WORD_TABLE_SIZE];
    static std::size_t old_start[WORD_TABLE_SIZE];
    std::size_t at = 0;
    std::size_t old_at = 0;
    for (int b = 0; b < WORD_TABLE_SIZE; ++b) {
        start[b] = at;
        old_start[b] = old_at;
        at += indexes[b].count;
        old_at += listed[b];
    }
    // Each chain's listed words move up by the new words of the chains
    // before it, and its own new words go in front of them. Moving from the
    // last chain back overwrites nothing still to be moved; below the first
    // chain that grew nothing moves.
    for (int b = WORD_TABLE_SIZE - 1; b >= 0; --b) {
        const std::size_t to = start[b] + indexes[b].count - listed[b];
        if (to != old_start[b])
            std::memmove(list_block + to, list_block + old_start[b], listed[b] * sizeof(char*));
        if (start[b] == old_start[b])
            break;
    }
    // The new words, newest first, from the chains' heads. A chain is a walk
    // through entries strewn over the arenas: each worker walks a group of
    // chains side by side so that their fetches overlap.
    constexpr int SIDE_BY_SIDE = 16;
    static_assert(WORD_TABLE_SIZE % SIDE_BY_SIDE == 0);
    constexpr std::size_t PARALLEL_FROM = std::size_t(1) << 16;
    std::atomic<int> next_group{0};
    run_workers(at - old_at < PARALLEL_FROM ? 1 : available_cores(), [&](int) {
        for (int first; (first = next_group++ * SIDE_BY_SIDE) < WORD_TABLE_SIZE;) {
            WordEntry* entry[SIDE_BY_SIDE];
            std::size_t left[SIDE_BY_SIDE];
            char** out[SIDE_BY_SIDE];
            for (int k = 0; k < SIDE_BY_SIDE; ++k) {
                entry[k] = word_table[first + k];
                left[k] = indexes[first + k].count - listed[first + k];
                out[k] = list_block + start[first + k];
            }
            for (bool walking = true; walking;) {
                walking = false;
                for (int k = 0; k < SIDE_BY_SIDE; ++k) {
                    if (left[k]) {
                        *out[k]++ = entry[k]->word;
                        entry[k] = entry[k]->next;
                        --left[k];
                        walking = true;
                    }
                }
            }
        }
    });
    for (int b = 0; b < WORD_TABLE_SIZE; ++b)
        listed[b] = indexes[b].count;
    word_list = list_block;
}

void reset_word_set()
{
    for (WorkerArenas& arena : arenas) {
        arena.entries.free_all();
        arena.bytes.free_all();
    }
    for (ChainIndex& index : indexes) {
        std::free(index.slots);
        index = ChainIndex{};
    }
    std::fill(std::begin(word_table), std::end(word_table), nullptr);
    std::fill(std::begin(listed), std::end(listed), 0);
    std::free(list_block);
    list_block = nullptr;
    list_capacity = 0;
    word_list = nullptr;
    word_count = 0;
    word_table_ready = false;
}
