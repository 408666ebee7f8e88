#include "word_file.h"

#include "word_set.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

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

// The first pass of the run empties the chains (they start empty anyway).
void ready_word_table()
{
    if (!word_table_ready) {
        std::fill(std::begin(word_table), std::end(word_table), nullptr);
        word_table_ready = true;
    }
}

// Offers each word of buffer[0, length) to the word set in file order,
// writing NUL over the separator that ends it. Either buffer[length] is NUL
// or no word runs up to length. The bytes are classified 64 at a time into a
// bit mask and the words read off its edges, so that the loop branches per
// word and per block rather than per byte; the words go to the set in batches.
void offer_words(char* buffer, std::size_t length)
{
    constexpr std::size_t BATCH = 1024;
    const char* words[BATCH];
    std::size_t lengths[BATCH];
    std::size_t count = 0;
    const char* const readable_end = buffer + length + 1;
    const auto take = [&](std::size_t start, std::size_t end) {
        if (end < length)
            buffer[end] = '\0';
        words[count] = buffer + start;
        lengths[count] = end - start;
        if (++count == BATCH) {
            add_words(words, lengths, count, readable_end);
            count = 0;
        }
    };
    bool word_open = false;  // a word began in an earlier block, at open
    std::size_t open = 0;
    std::uint64_t carry = 0;  // 1 when the byte before the block is a word character
    for (std::size_t block = 0; block < length; block += 64) {
        const std::size_t n = std::min<std::size_t>(64, length - block);
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(buffer + block);
        std::uint64_t inside = 0;
        if (n == 64) {
            for (std::size_t i = 0; i < 64; i += 8)
                inside |= classify8(bytes + i) << i;
        } else {
            for (std::size_t i = 0; i < n; ++i)
                inside |= std::uint64_t(word_chars[bytes[i]]) << i;
        }
        const std::uint64_t after_word = (inside << 1) | carry;
        std::uint64_t starts = inside & ~after_word;
        // In a last, short block the bit after its end marks a word that
        // runs up to length.
        std::uint64_t ends = ~inside & after_word;
        carry = inside >> 63;
        if (word_open && ends) {
            take(open, block + std::size_t(std::countr_zero(ends)));
            ends &= ends - 1;
            word_open = false;
        }
        while (starts) {
            const std::size_t start = block + std::size_t(std::countr_zero(starts));
            starts &= starts - 1;
            if (!ends) {
                open = start;
                word_open = true;
                break;
            }
            take(start, block + std::size_t(std::countr_zero(ends)));
            ends &= ends - 1;
        }
    }
    if (word_open)
        take(open, length);
    add_words(words, lengths, count, readable_end);
}

// Makes room to read one more piece after the kept bytes. False when memory
// runs out; the buffer then still holds the kept bytes and one byte more.
bool make_room(char*& buffer, std::size_t& capacity, std::size_t kept)
{
    if (capacity - kept >= WORD_FILE_PIECE + 1)
        return true;
    const std::size_t grown = std::max(capacity * 2, kept + WORD_FILE_PIECE + 1);
    char* moved = static_cast<char*>(std::realloc(buffer, grown));
    if (!moved)
        return false;
    buffer = moved;
    capacity = grown;
    return true;
}

}  // namespace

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

void load_word_file(std::FILE* file)
{
    ready_word_table();
    char* buffer = nullptr;
    std::size_t capacity = 0;
    std::size_t kept = 0;  // the start of a word the last piece ended inside
    for (;;) {
        if (!make_room(buffer, capacity, kept)) {
            if (buffer) {
                buffer[kept] = '\0';
                offer_words(buffer, kept);
            }
            break;
        }
        const std::size_t read = std::fread(buffer + kept, 1, WORD_FILE_PIECE, file);
        const std::size_t filled = kept + read;
        if (read < WORD_FILE_PIECE) {  // end of file or a read error
            buffer[filled] = '\0';
            offer_words(buffer, filled);
            break;
        }
        std::size_t complete = filled;
        while (complete > 0 && is_word_char(buffer[complete - 1]))
            --complete;
        offer_words(buffer, complete);
        kept = filled - complete;
        std::memmove(buffer, buffer + complete, kept);
    }
    std::fclose(file);
    std::free(buffer);
    build_word_list();
}

void split_words(char* buffer, std::size_t length)
{
    ready_word_table();
    offer_words(buffer, length);
    build_word_list();
}
