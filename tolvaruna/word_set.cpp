#include "word_set.h"

#include "arena.h"
#include "chain_index.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <utility>

// On cache-line boundaries, like the indexes, so that workers merging
// different groups of chains share no line.
alignas(64) WordEntry* word_table[word_table_size];
int word_count;
char** word_list;
bool word_table_ready;

namespace {

// Entries and word bytes apart, so that neither pads the other.
struct WorkerArenas {
    Arena entries;
    Arena bytes;
};

WorkerArenas arenas[max_workers];

alignas(64) ChainIndex indexes[word_table_size];
// Entries of each chain that the array holds: the rest, from the head, are
// new since the last rebuild.
std::size_t listed[word_table_size];
// The array's block: word_list once it has been built, with room reserved
// beyond word_count.
char** list_block;
std::size_t list_capacity;

// Where each chain's words begin in the array now, and where they began
// after the last rebuild.
std::size_t list_start[word_table_size];
std::size_t old_list_start[word_table_size];

// Fills list_start and old_list_start; returns the array's old and new
// lengths.
std::pair<std::size_t, std::size_t> lay_out_chains()
{
    std::size_t at = 0;
    std::size_t old_at = 0;
    for (int b = 0; b < word_table_size; ++b) {
        list_start[b] = at;
        old_list_start[b] = old_at;
        at += indexes[b].count;
        old_at += listed[b];
    }
    return {old_at, at};
}

// Each chain's listed words move up by the new words of the chains before
// it, and its own new words go in front of them. Moving from the last chain
// back overwrites nothing still to be moved; below the first chain that grew
// nothing moves.
void move_listed_words()
{
    for (int b = word_table_size - 1; b >= 0; --b) {
        const std::size_t to = list_start[b] + indexes[b].count - listed[b];
        if (to != old_list_start[b])
            std::memmove(list_block + to, list_block + old_list_start[b], listed[b] * sizeof(char*));
        if (list_start[b] == old_list_start[b])
            break;
    }
}

// Chains walked side by side by one worker, so that their fetches overlap.
constexpr int side_by_side = 16;
static_assert(word_table_size % side_by_side == 0);
// Below this many new words one thread lists them alone.
constexpr std::size_t parallel_listing_from = std::size_t(1) << 16;

// Writes the new words of chains [first, first + side_by_side), newest first
// from the chains' heads, in front of their listed words.
void list_new_words(int first)
{
    WordEntry* entry[side_by_side];
    std::size_t left[side_by_side];
    char** out[side_by_side];
    for (int k = 0; k < side_by_side; ++k) {
        entry[k] = word_table[first + k];
        left[k] = indexes[first + k].count - listed[first + k];
        out[k] = list_block + list_start[first + k];
    }
    for (bool walking = true; walking;) {
        walking = false;
        for (int k = 0; k < side_by_side; ++k) {
            if (left[k]) {
                *out[k]++ = entry[k]->word;
                entry[k] = entry[k]->next;
                --left[k];
                walking = true;
            }
        }
    }
}

}  // namespace

WORD word_hash(const char* word)
{
    return hash_of_word_tail(word, std::strlen(word));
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
    std::size_t free_slot = 0;
    if (index_find(index, word, length, key, free_slot))
        return Added::present;
    WorkerArenas& arena = arenas[worker];
    if (!make_room_for_one(index, key, free_slot))
        return Added::out_of_memory;
    WordEntry* entry = reinterpret_cast<WordEntry*>(arena.entries.allocate(sizeof(WordEntry)));
    if (!entry)
        return Added::out_of_memory;
    char* block = arena.bytes.allocate(copy_size(length));
    if (!block) {
        arena.entries.give_back(sizeof(WordEntry));
        return Added::out_of_memory;
    }
    entry->word = lay_out_copy(block, word, length);
    entry->next = word_table[bucket];
    word_table[bucket] = entry;
    index_copy(index, free_slot, entry->word, key);
    return Added::added;
}

const char* find_word_in_bucket(int bucket, const char* word, std::size_t length, std::uint64_t key)
{
    return index_find(indexes[bucket], word, length, key);
}

void prefetch_word_index(int bucket)
{
    __builtin_prefetch(&indexes[bucket]);
}

void prefetch_word_slot(int bucket, std::uint64_t key)
{
    prefetch_index_slot(indexes[bucket], key);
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
    const auto [old_length, length] = lay_out_chains();
    move_listed_words();
    // A chain is a walk through entries strewn over the arenas: each worker
    // takes groups of chains.
    std::atomic<int> next_group{0};
    run_workers(length - old_length < parallel_listing_from ? 1 : available_cores(), [&](int) {
        for (int first; (first = next_group++ * side_by_side) < word_table_size;)
            list_new_words(first);
    });
    for (int b = 0; b < word_table_size; ++b)
        listed[b] = indexes[b].count;
    word_list = list_block;
}

void reset_word_set()
{
    for (WorkerArenas& arena : arenas) {
        arena.entries.free_all();
        arena.bytes.free_all();
    }
    for (ChainIndex& index : indexes)
        free_index(index);
    std::fill(std::begin(word_table), std::end(word_table), nullptr);
    std::fill(std::begin(listed), std::end(listed), 0);
    std::free(list_block);
    list_block = nullptr;
    list_capacity = 0;
    word_list = nullptr;
    word_count = 0;
    word_table_ready = false;
}
