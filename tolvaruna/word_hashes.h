// The two hashes of a word: its chain's 16-bit hash, whose low 12 bits pick
// the bucket, and the 64-bit key that the chains' indexes and the loader's
// tables look words up by. Inline: the loader takes both for most words it
// meets.
#pragma once

#include "platform/win_types.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace word_key_parts {

inline std::uint64_t load64(const char* p)
{
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline std::uint64_t load32(const char* p)
{
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline std::uint64_t mix(std::uint64_t a, std::uint64_t b)
{
    const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
    return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}

inline constexpr std::uint64_t seed = 0xa0761d6478bd642full;
inline constexpr std::uint64_t multiplier = 0xe7037ed1a0b428dbull;

}  // namespace word_key_parts

// The bytes of word[0, length), length below 8, as a number, the first byte
// lowest, zeros above them. Reads only word[0, length).
inline std::uint64_t short_word_bytes(const char* word, std::size_t length)
{
    using namespace word_key_parts;
    if (length >= 4)
        return load32(word) | (load32(word + length - 4) << (8 * (length - 4)));
    if (length == 0)
        return 0;
    // Three loads that overlap for 1 and 2 bytes, in place of a loop.
    const auto byte_at = [word](std::size_t i) {
        return std::uint64_t(static_cast<unsigned char>(word[i])) << (8 * i);
    };
    return byte_at(0) | byte_at(length / 2) | byte_at(length - 1);
}

// The 16 bytes that end where word[0, length) ends, zeros standing for the
// bytes before word[0]: the earlier 8 in low, the later 8 in high, each the
// first byte lowest. Reads only word[0, length).
inline void word_tail_window(const char* word, std::size_t length, std::uint64_t& low, std::uint64_t& high)
{
    using namespace word_key_parts;
    if (length >= 16) {
        low = load64(word + length - 16);
        high = load64(word + length - 8);
    } else if (length >= 8) {
        low = length > 8 ? load64(word) << (8 * (16 - length)) : 0;
        high = load64(word + length - 8);
    } else {
        low = 0;
        high = length > 0 ? short_word_bytes(word, length) << (8 * (8 - length)) : 0;
    }
}

// The sum of the characters (read as signed bytes), doubled after each one,
// plus its own high byte, all within 16 bits, for word[0, length). Only the
// last 15 characters count: one 16 or more places from the end is doubled
// out of the 16-bit sum. So the character d places from the end adds itself
// times 2^d, and the sum is taken over the word's last 16 bytes at once.
inline WORD hash_of_word_tail(const char* word, std::size_t length)
{
    std::uint64_t low;
    std::uint64_t high;
    word_tail_window(word, length, low, high);
#ifdef __SSE2__
    const __m128i bytes = _mm_set_epi64x(static_cast<long long>(high), static_cast<long long>(low));
    const __m128i early = _mm_srai_epi16(_mm_unpacklo_epi8(bytes, bytes), 8);
    const __m128i late = _mm_srai_epi16(_mm_unpackhi_epi8(bytes, bytes), 8);
    const __m128i early_weights = _mm_setr_epi16(0, short(0x8000), 0x4000, 0x2000, 0x1000, 0x800, 0x400, 0x200);
    const __m128i late_weights = _mm_setr_epi16(0x100, 0x80, 0x40, 0x20, 0x10, 8, 4, 2);
    const __m128i terms = _mm_add_epi16(_mm_mullo_epi16(early, early_weights), _mm_mullo_epi16(late, late_weights));
    __m128i total = _mm_madd_epi16(terms, _mm_set1_epi16(1));
    total = _mm_add_epi32(total, _mm_shuffle_epi32(total, 0x4E));
    total = _mm_add_epi32(total, _mm_shuffle_epi32(total, 0xB1));
    const WORD sum = WORD(_mm_cvtsi128_si32(total));
#else
    WORD sum = 0;
    for (int d = 15; d >= 1; --d) {
        const std::uint64_t half = d > 8 ? low : high;
        sum = WORD(sum + (static_cast<signed char>(half >> (8 * ((16 - d) % 8))) << d));
    }
#endif
    return WORD(sum + (sum >> 8));
}

// word_hash(word) & 0xFFF for word[0, length).
inline int word_bucket(const char* word, std::size_t length)
{
    return hash_of_word_tail(word, length) & 0xFFF;
}

// word_key of a word of below 8 bytes, from its short_word_bytes: the loader
// has them at hand already.
inline std::uint64_t short_word_key(std::uint64_t bytes, std::size_t length)
{
    using namespace word_key_parts;
    return mix(bytes ^ seed, length ^ multiplier);
}

// word_key of the word of 1 to 16 bytes that ends at end, read with the bytes
// before it, end[-8, 0) being readable: two loads and at most two
// multiplications, in place of short_word_bytes' branches and word_key's
// loop, for most words the loader meets. Sets first to the word's first
// bytes, up to 8, as a number: short_word_bytes of a word of below 8 bytes.
inline std::uint64_t word_key_before(const char* end, std::size_t length, std::uint64_t& first)
{
    using namespace word_key_parts;
    const std::size_t head = std::min<std::size_t>(length, 8);
    first = load64(end - std::max<std::size_t>(length, 8)) >> (8 * (8 - head));
    const std::uint64_t hash = mix(first ^ seed, length ^ multiplier);
    const std::uint64_t more = mix(hash ^ load64(end - 8), multiplier);
    return length > 8 ? more : hash;
}

// The indexes' own 64-bit hash of word[0, length).
inline std::uint64_t word_key(const char* word, std::size_t length)
{
    using namespace word_key_parts;
    if (length >= 8) {
        std::uint64_t hash = mix(load64(word) ^ seed, length ^ multiplier);
        for (std::size_t i = 8; i < length; i += 8)
            hash = mix(hash ^ load64(word + std::min(i, length - 8)), multiplier);
        return hash;
    }
    return short_word_key(short_word_bytes(word, length), length);
}
