#include "word_file.h"

#include "word_set.h"

#include <algorithm>
#include <array>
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

// The first pass of the run empties the chains (they start empty anyway).
void ready_word_table()
{
    if (!word_table_ready) {
        std::fill(std::begin(word_table), std::end(word_table), nullptr);
        word_table_ready = true;
    }
}

// Offers each word of buffer[0, length) to the word set. Either buffer[length]
// is NUL or buffer[length - 1] is a separator, so the scan of a word needs no
// bound check: a separator always stops it.
void add_words(char* buffer, std::size_t length)
{
    char* p = buffer;
    char* const end = buffer + length;
    while (p < end) {
        while (p < end && !is_word_char(*p))
            ++p;
        if (p == end)
            break;
        char* const start = p;
        while (is_word_char(*p))
            ++p;
        if (p < end)
            *p = '\0';
        add_word(start, std::size_t(p - start));
        ++p;
    }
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
                add_words(buffer, kept);
            }
            break;
        }
        const std::size_t read = std::fread(buffer + kept, 1, WORD_FILE_PIECE, file);
        const std::size_t filled = kept + read;
        if (read < WORD_FILE_PIECE) {  // end of file or a read error
            buffer[filled] = '\0';
            add_words(buffer, filled);
            break;
        }
        std::size_t complete = filled;
        while (complete > 0 && is_word_char(buffer[complete - 1]))
            --complete;
        add_words(buffer, complete);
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
    add_words(buffer, length);
    build_word_list();
}
