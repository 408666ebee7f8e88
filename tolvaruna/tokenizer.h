// The word-file format: a word is a maximal run of the 70 word characters
// (letters, digits and ^ = + - / * _ '); every other byte separates words.
// This finds the runs; what becomes of them is the caller's.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

inline constexpr std::array<bool, 256> word_chars = make_word_chars();

inline bool is_word_char(char c)
{
    return word_chars[static_cast<unsigned char>(c)];
}

#ifdef __SSE2__
// Bit i set when bytes[i] is a word character, for 16 bytes, by comparisons
// over the whole vector: each range is moved to begin at -128, where one
// signed comparison bounds it. Letters are the bytes that, with bit 5 set,
// lie in a..z; * + - / and the digits lie in 0x2A..0x39 but for , and .
// (the two that bit 1 turns into .); then ' = and ^ _ (the two that bit 0
// turns into _).
inline std::uint64_t classify16(const unsigned char* bytes)
{
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    const auto in_range = [](__m128i byte, int first, int count) {
        const __m128i moved = _mm_add_epi8(byte, _mm_set1_epi8(char(0x80 - first)));
        return _mm_cmplt_epi8(moved, _mm_set1_epi8(char(0x80 + count)));
    };
    const auto is = [](__m128i byte, int value) { return _mm_cmpeq_epi8(byte, _mm_set1_epi8(char(value))); };
    const __m128i letter = in_range(_mm_or_si128(c, _mm_set1_epi8(0x20)), 'a', 26);
    const __m128i signs_and_digits =
        _mm_andnot_si128(is(_mm_or_si128(c, _mm_set1_epi8(2)), '.'), in_range(c, 0x2A, 0x39 - 0x2A + 1));
    const __m128i caret_or_underscore = is(_mm_or_si128(c, _mm_set1_epi8(1)), '_');
    const __m128i word = _mm_or_si128(_mm_or_si128(letter, signs_and_digits),
                                      _mm_or_si128(caret_or_underscore, _mm_or_si128(is(c, '\''), is(c, '='))));
    return std::uint32_t(_mm_movemask_epi8(word));
}
#else
// Bit i set when bytes[i] is a word character, for 16 bytes.
inline std::uint64_t classify16(const unsigned char* bytes)
{
    std::uint64_t mask = 0;
    for (int i = 0; i < 16; ++i)
        mask |= std::uint64_t(word_chars[bytes[i]]) << i;
    return mask;
}
#endif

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
            for (std::size_t i = 0; i < 64; i += 16)
                inside |= classify16(b + i) << i;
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
