// The integer box's parser against a plain reading: blanks, an optional
// sign, decimal digits, blanks, and a value within the field's range. Any
// bytes, NUL included.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "integer_field.h"
#include "property.h"

namespace {

bool blank(char c)
{
    return c == ' ' || c == '\t';
}

// The digits' value when they stand for at most highest: leading zeros
// dropped, then compared by length and then digit by digit as text.
std::optional<std::int64_t> reference(const std::string& text, bool is_signed)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    bool negative = false;
    if (begin < end && (text[begin] == '+' || (is_signed && text[begin] == '-')))
        negative = text[begin++] == '-';
    if (begin == end)
        return std::nullopt;
    for (std::size_t i = begin; i < end; ++i)
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
    while (end - begin > 1 && text[begin] == '0')
        ++begin;
    const std::string digits = text.substr(begin, end - begin);
    const std::string highest = !is_signed ? "4294967295" : negative ? "2147483648" : "2147483647";
    if (digits.size() > highest.size() || (digits.size() == highest.size() && digits > highest))
        return std::nullopt;
    const std::int64_t magnitude = std::stoll(digits);
    return negative ? -magnitude : magnitude;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::optional<int> as_int = parse_integer_field(text.data(), int(text.size()));
    const std::optional<std::int64_t> int_expected = reference(text, true);
    check(as_int.has_value() == int_expected.has_value());
    check(!as_int || *as_int == *int_expected);

    const std::optional<UINT> as_unsigned = parse_unsigned_field(text.data(), int(text.size()));
    const std::optional<std::int64_t> unsigned_expected = reference(text, false);
    check(as_unsigned.has_value() == unsigned_expected.has_value());
    check(!as_unsigned || *as_unsigned == *unsigned_expected);
    return 0;
}
