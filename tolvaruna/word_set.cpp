#include "word_set.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

WordEntry* word_table[WORD_TABLE_SIZE];
int word_count;
char** word_list;
bool word_table_ready;

namespace {

// The side index: open addressing with linear probing over the entries, keyed
// by a 64-bit hash. The 16-bit word_hash spreads words over only 4,096 chains,
// so walking a chain to test presence would make loading quadratic.
struct Slot {
    std::uint64_t hash;
    WordEntry* entry;  // null for a free slot
};

Slot* slots;
std::size_t slot_count;  // a power of two, or 0 before the first word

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

// A multiply-fold hash that reads a short word in at most four loads, all
// inside word[0, length): most words are shorter than 16 bytes.
std::uint64_t index_hash(const char* word, std::size_t length)
{
    constexpr std::uint64_t k0 = 0xa0761d6478bd642full;
    constexpr std::uint64_t k1 = 0xe7037ed1a0b428dbull;
    std::uint64_t seed = k0;
    std::uint64_t a = 0;
    std::uint64_t b = 0;
    if (length >= 4 && length <= 16) {
        const std::size_t step = (length >> 3) << 2;  // 0 below 8 bytes, else 4
        a = (load32(word) << 32) | load32(word + step);
        b = (load32(word + length - 4) << 32) | load32(word + length - 4 - step);
    } else if (length > 0 && length < 4) {
        const auto byte = [word](std::size_t i) { return std::uint64_t(static_cast<unsigned char>(word[i])); };
        a = (byte(0) << 16) | (byte(length >> 1) << 8) | byte(length - 1);
    } else if (length > 16) {
        for (std::size_t i = 0; i + 16 < length; i += 16)
            seed = mix(load64(word + i) ^ k1, load64(word + i + 8) ^ seed);
        a = load64(word + length - 16);
        b = load64(word + length - 8);
    }
    return mix(k1 ^ length, mix(a ^ k1, b ^ seed));
}

void place(Slot* table, std::size_t count, std::uint64_t hash, WordEntry* entry)
{
    std::size_t i = hash & (count - 1);
    while (table[i].entry)
        i = (i + 1) & (count - 1);
    table[i] = Slot{hash, entry};
}

// Keeps the index at most half full. False when memory runs out.
bool make_room_for_one()
{
    if (std::size_t(word_count) + 1 <= slot_count / 2)
        return true;
    const std::size_t count = slot_count ? slot_count * 2 : 1024;
    Slot* grown = static_cast<Slot*>(std::calloc(count, sizeof(Slot)));
    if (!grown)
        return false;
    for (std::size_t i = 0; i < slot_count; ++i)
        if (slots[i].entry)
            place(grown, count, slots[i].hash, slots[i].entry);
    std::free(slots);
    slots = grown;
    slot_count = count;
    return true;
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
    const std::uint64_t hash = index_hash(word, length);
    if (slot_count) {
        for (std::size_t i = hash & (slot_count - 1); slots[i].entry; i = (i + 1) & (slot_count - 1))
            if (slots[i].hash == hash && std::strcmp(slots[i].entry->word, word) == 0)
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
    ++word_count;
    place(slots, slot_count, hash, entry);
    // The tokenizer empties the chains before its first pass; once they hold
    // an entry that must not happen, or word_count and the index would count
    // entries no chain reaches. Only a direct caller can get here first.
    word_table_ready = true;
}

void build_word_list()
{
    char** fresh = static_cast<char**>(std::malloc(std::size_t(std::max(word_count, 1)) * sizeof(char*)));
    if (!fresh)
        std::abort();
    int i = 0;
    for (WordEntry* head : word_table)
        for (WordEntry* entry = head; entry; entry = entry->next)
            fresh[i++] = entry->word;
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
    std::free(word_list);
    word_list = nullptr;
    word_count = 0;
    word_table_ready = false;
    std::free(slots);
    slots = nullptr;
    slot_count = 0;
}
