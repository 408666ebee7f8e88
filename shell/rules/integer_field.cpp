/*
 * Both parsers pass their type's range to one shared routine, which works in 64 bits and succeeds
 * only if it consumes the text to its last character. The range check comes before the narrowing
 * cast, so the cast loses nothing. Out-of-range text yields no value rather than a clamped one.
 */
#include "integer_field.h"

#include <cstdint>
#include <limits>

namespace {

bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

// The magnitude is compared with the limit after every digit, so it stays
// below 2^36 and never overflows.
std::optional<std::int64_t> parse_field(const char* text, int length, std::int64_t lowest, std::int64_t highest)
{
    int i = 0;
    while (i < length && is_blank(text[i]))
        ++i;
    bool negative = false;
    // With lowest 0 a '-' is left unread, so even "-0" fails for want of a digit.
    if (i < length && (text[i] == '+' || (text[i] == '-' && lowest < 0)))
        negative = text[i++] == '-';
    const int first_digit = i;
    std::int64_t magnitude = 0;
    // Negating INT_MIN is safe in 64 bits: "-2147483648" passes, "2147483648" does not.
    const std::int64_t limit = negative ? -lowest : highest;
    while (i < length && text[i] >= '0' && text[i] <= '9') {
        magnitude = magnitude * 10 + (text[i++] - '0');
        if (magnitude > limit)
            return std::nullopt;
    }
    if (i == first_digit)
        return std::nullopt;
    while (i < length && is_blank(text[i]))
        ++i;
    if (i != length)
        return std::nullopt;
    return negative ? -magnitude : magnitude;
}

}  // namespace

std::optional<int> parse_integer_field(const char* text, int length)
{
    const auto value = parse_field(text, length, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    return value ? std::optional<int>(int(*value)) : std::nullopt;
}

std::optional<UINT> parse_unsigned_field(const char* text, int length)
{
    const auto value = parse_field(text, length, 0, std::numeric_limits<UINT>::max());
    return value ? std::optional<UINT>(UINT(*value)) : std::nullopt;
}
