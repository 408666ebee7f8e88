#include "word_set.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

WordEntry* word_table[WORD_TABLE_SIZE];
int word_count;
char** word_list;
bool word_table_ready;

namespace {

// The side index: open addressing with linear probing, at most half full.
// The 16-bit word_hash spreads words over only 4,096 chains, so walking a
// chain to test presence would make loading quadratic. Each slot holds its
// word's key. A word under 16 bytes is its own key, its bytes zero-padded, so
// finding it reads nothing but the slot; a longer word keeps its first 8
// bytes and a tagged pointer to the entry's copy.
struct Key {
    std::uint64_t low;
    std::uint64_t high;
};

// Keys are read with whole-word loads and built byte by byte alike, which
// agree only in this byte order.
static_assert(std::endian::native == std::endian::little);

constexpr std::size_t SHORT_LIMIT = 16;
constexpr std::uint64_t LONG_WORD = std::uint64_t(1) << 63;
// A short word's high half has a zero top byte, and a long word's holds a
// user-space pointer under its tag, so no key has this value.
constexpr std::uint64_t FREE = ~std::uint64_t(0);

Key* slots;
std::size_t slot_count;  // a power of two, or 0 before the first word

// Entries per chain, so that the rebuild knows where each chain's words go.
int chain_lengths[WORD_TABLE_SIZE];

struct Probe {
    Key key;  // for a long word, high is filled in when the copy exists
    std::uint64_t hash;
};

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

std::uint64_t hash_short(const Key& key)
{
    return mix(key.low ^ K0, key.high ^ K1);
}

std::uint64_t hash_long(const char* word, std::size_t length)
{
    std::uint64_t hash = mix(load64(word) ^ K0, length ^ K1);
    for (std::size_t i = 8; i < length; i += 8)
        hash = mix(hash ^ load64(word + std::min(i, length - 8)), K1);
    return hash;
}

Probe probe_long(const char* word, std::size_t length)
{
    return Probe{Key{load64(word), 0}, hash_long(word, length)};
}

// Reads only word[0, length).
Probe probe_within(const char* word, std::size_t length)
{
    if (length >= SHORT_LIMIT)
        return probe_long(word, length);
    Key key{0, 0};
    if (length >= 8) {
        key.low = load64(word);
        if (length > 8)
            key.high = load64(word + length - 8) >> (8 * (SHORT_LIMIT - length));
    } else if (length >= 4) {
        key.low = load32(word) | (load32(word + length - 4) << (8 * (length - 4)));
    } else {
        for (std::size_t i = 0; i < length; ++i)
            key.low |= std::uint64_t(static_cast<unsigned char>(word[i])) << (8 * i);
    }
    return Probe{key, hash_short(key)};
}

constexpr std::array<Key, SHORT_LIMIT> make_masks()
{
    std::array<Key, SHORT_LIMIT> masks{};
    for (std::size_t n = 0; n < SHORT_LIMIT; ++n) {
        masks[n].low = n >= 8 ? FREE : (std::uint64_t(1) << (8 * n)) - 1;
        masks[n].high = n <= 8 ? 0 : (std::uint64_t(1) << (8 * (n - 8))) - 1;
    }
    return masks;
}

constexpr std::array<Key, SHORT_LIMIT> short_masks = make_masks();

// Reads 16 bytes from word whatever its length: no branch on short lengths.
Probe probe_padded(const char* word, std::size_t length)
{
    if (length >= SHORT_LIMIT)
        return probe_long(word, length);
    const Key& mask = short_masks[length];
    const Key key{load64(word) & mask.low, load64(word + 8) & mask.high};
    return Probe{key, hash_short(key)};
}

const char* long_word_of(const Key& key)
{
    return reinterpret_cast<const char*>(static_cast<std::uintptr_t>(key.high & ~LONG_WORD));
}

bool holds(const Key& slot, const Probe& probe, const char* word, std::size_t length)
{
    if (slot.low != probe.key.low)
        return false;
    if (length < SHORT_LIMIT)
        return slot.high == probe.key.high;
    return (slot.high & LONG_WORD) && std::strcmp(long_word_of(slot) + 8, word + 8) == 0;
}

std::uint64_t hash_of(const Key& slot)
{
    if (!(slot.high & LONG_WORD))
        return hash_short(slot);
    const char* word = long_word_of(slot);
    return hash_long(word, std::strlen(word));
}

void place(Key* table, std::size_t count, std::uint64_t hash, const Key& key)
{
    std::size_t i = hash & (count - 1);
    while (table[i].high != FREE)
        i = (i + 1) & (count - 1);
    table[i] = key;
}

// Keeps the index at most half full. False when memory runs out.
bool make_room_for_one()
{
    if (std::size_t(word_count) + 1 <= slot_count / 2)
        return true;
    const std::size_t count = slot_count ? slot_count * 2 : 1024;
    Key* grown = static_cast<Key*>(std::malloc(count * sizeof(Key)));
    if (!grown)
        return false;
    std::fill_n(grown, count, Key{FREE, FREE});
    for (std::size_t i = 0; i < slot_count; ++i)
        if (slots[i].high != FREE)
            place(grown, count, hash_of(slots[i]), slots[i]);
    std::free(slots);
    slots = grown;
    slot_count = count;
    return true;
}

void add_probed(const char* word, std::size_t length, const Probe& probe)
{
    if (slot_count) {
        for (std::size_t i = probe.hash & (slot_count - 1); slots[i].high != FREE; i = (i + 1) & (slot_count - 1))
            if (holds(slots[i], probe, word, length))
                return;
    }
    if (!make_room_for_one())
        return;
    WordEntry* entry = new (std::nothrow) WordEntry;
    char* copy = copy_word(word);
    if (!entry || !copy) {
        delete entry;
        std::free(copy);
        return;
    }
    const int bucket = word_hash(word) & 0xFFF;
    entry->word = copy;
    entry->next = word_table[bucket];
    word_table[bucket] = entry;
    ++chain_lengths[bucket];
    ++word_count;
    Key key = probe.key;
    if (length >= SHORT_LIMIT)
        key.high = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(copy)) | LONG_WORD;
    place(slots, slot_count, probe.hash, key);
    // The tokenizer empties the chains before its first pass; once they hold
    // an entry that must not happen, or word_count and the index would count
    // entries no chain reaches. Only a direct caller can get here first.
    word_table_ready = true;
}

}  // namespace

WORD word_hash(const char* word)
{
    WORD sum = 0;
    for (const char* c = word; *c; ++c) {
        sum = WORD(sum + static_cast<signed char>(*c));
        sum = WORD(sum << 1);
    }
    return WORD(sum + (sum >> 8));
}

char* copy_word(const char* word)
{
    const std::size_t size = std::strlen(word) + 1;
    char* copy = static_cast<char*>(std::malloc(size));
    if (copy)
        std::memcpy(copy, word, size);
    return copy;
}

void add_word(const char* word)
{
    add_word(word, std::strlen(word));
}

void add_word(const char* word, std::size_t length)
{
    add_probed(word, length, probe_within(word, length));
}

void add_words(const char* const* words, const std::size_t* lengths, std::size_t count,
               const char* readable_end)
{
    // Slots are fetched this many words ahead of their lookup.
    constexpr std::size_t AHEAD = 16;
    Probe probes[AHEAD];
    const auto fetch = [&](std::size_t i) {
        const char* word = words[i];
        Probe& probe = probes[i % AHEAD];
        probe = readable_end - word >= std::ptrdiff_t(SHORT_LIMIT) ? probe_padded(word, lengths[i])
                                                                  : probe_within(word, lengths[i]);
        if (slot_count)
            __builtin_prefetch(&slots[probe.hash & (slot_count - 1)]);
    };
    for (std::size_t i = 0; i < std::min(AHEAD, count); ++i)
        fetch(i);
    for (std::size_t i = 0; i < count; ++i) {
        const Probe probe = probes[i % AHEAD];
        if (i + AHEAD < count)
            fetch(i + AHEAD);
        add_probed(words[i], lengths[i], probe);
    }
}

void build_word_list()
{
    char** fresh = static_cast<char**>(std::malloc(std::size_t(std::max(word_count, 1)) * sizeof(char*)));
    if (!fresh)
        std::abort();
    // Each chain is a walk through entries strewn over the heap. Walking
    // sixteen chains side by side lets their fetches overlap; every chain
    // still fills its own stretch of the array, head first.
    constexpr int SIDE_BY_SIDE = 16;
    static_assert(WORD_TABLE_SIZE % SIDE_BY_SIDE == 0);
    char** out = fresh;
    for (int first = 0; first < WORD_TABLE_SIZE; first += SIDE_BY_SIDE) {
        WordEntry* entry[SIDE_BY_SIDE];
        char** place_of[SIDE_BY_SIDE];
        for (int k = 0; k < SIDE_BY_SIDE; ++k) {
            entry[k] = word_table[first + k];
            place_of[k] = out;
            out += chain_lengths[first + k];
        }
        for (bool walking = true; walking;) {
            walking = false;
            for (int k = 0; k < SIDE_BY_SIDE; ++k) {
                if (entry[k]) {
                    *place_of[k]++ = entry[k]->word;
                    entry[k] = entry[k]->next;
                    walking = true;
                }
            }
        }
    }
    std::free(word_list);
    word_list = fresh;
}

void reset_word_set()
{
    for (WordEntry*& head : word_table) {
        while (head) {
            WordEntry* next = head->next;
            std::free(head->word);
            delete head;
            head = next;
        }
    }
    std::fill(std::begin(chain_lengths), std::end(chain_lengths), 0);
    std::free(word_list);
    word_list = nullptr;
    word_count = 0;
    word_table_ready = false;
    std::free(slots);
    slots = nullptr;
    slot_count = 0;
}
