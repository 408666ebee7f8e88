/*
 * Reads a decimal int from a text field: optional blanks, at most one sign, at least one digit,
 * optional blanks and nothing more. Any other form, or a number outside the range of int, yields
 * no value.
 */
#include "integer_field.h"

#include <cstdint>
#include <limits>

namespace {

bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

}  // namespace

std::optional<int> parse_integer_field(const char* text, int length)
{
    int i = 0;
    while (i < length && is_blank(text[i]))
        ++i;
    bool negative = false;
    if (i < length && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    const int first_digit = i;
    // The magnitude stays below 2^32 while it can still fit, so no overflow.
    std::int64_t magnitude = 0;
    // The negative side reaches one further: with a 32-bit int, -2147483648 is accepted and
    // 2147483648 is refused.
    const std::int64_t limit = negative ? -std::int64_t(std::numeric_limits<int>::min()) : std::numeric_limits<int>::max();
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
    return int(negative ? -magnitude : magnitude);
}
