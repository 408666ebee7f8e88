/*
 * Checks how the text of a number field becomes an int or an unsigned value. Both parsers take a
 * pointer and a length and return no value for text that is not wholly a number in range, so a
 * wrong entry is never cut short or clamped.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include "integer_field.h"

TEST(IntegerField, AcceptsSignDigitsAndBlanksWithinIntRange)
{
    struct Row {
        const char* name;
        const char* text;
        std::optional<int> value;
    };
    // Blanks and tabs may stand around the number but not within it or after the sign. The lowest
    // int is written as a subtraction because 2147483648 does not fit an int, so its negation
    // would have a wider type.
    const Row rows[] = {
        {"plain-digits", "100109", 100109},
        {"blanks-around", " \t 42 \t", 42},
        {"plus-sign", "+7", 7},
        {"minus-sign", "-12", -12},
        {"int-max", "2147483647", 2147483647},
        {"int-min", "-2147483648", -2147483647 - 1},
        {"leading-zeros", "0007", 7},
        {"one-past-int-max", "2147483648", std::nullopt},
        {"one-past-int-min", "-2147483649", std::nullopt},
        {"far-too-long", "99999999999999999999999", std::nullopt},
        {"letters", "abc", std::nullopt},
        {"digits-then-letters", "12x", std::nullopt},
        {"empty", "", std::nullopt},
        {"only-blanks", "   ", std::nullopt},
        {"sign-alone", "-", std::nullopt},
        {"blank-between-sign-and-digits", "- 5", std::nullopt},
        {"inner-blank", "1 2", std::nullopt},
        {"decimal-point", "1.5", std::nullopt},
        {"newline-is-no-blank", "5\n", std::nullopt},
        {"non-ascii-digit", "\xD9\xA3", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(parse_integer_field(row.text, int(std::strlen(row.text))), row.value);
    }
}

TEST(IntegerField, StopsAtTheGivenLengthNotAtNul)
{
    const char text[] = {'1', '2', '\0', '3'};
    EXPECT_EQ(parse_integer_field(text, 2), 12);
    // Within the given length a NUL is a character like any other, and not a digit, so the text is
    // refused instead of read as 12.
    EXPECT_EQ(parse_integer_field(text, 4), std::nullopt);
}

TEST(IntegerField, UnsignedFieldsTakeNoMinusAndReachUintMax)
{
    struct Row {
        const char* name;
        const char* text;
        std::optional<UINT> value;
    };
    // The minus sign itself is refused, whatever follows: "-0" fails although its value would fit.
    // Values above the int range, such as 3000000000, must come through unchanged.
    const Row rows[] = {
        {"plain-digits", " 20 ", 20u},
        {"plus-sign", "+7", 7u},
        {"above-int-max", "3000000000", 3000000000u},
        {"uint-max", "4294967295", 4294967295u},
        {"one-past-uint-max", "4294967296", std::nullopt},
        {"minus-refused", "-1", std::nullopt},
        {"minus-zero-refused", "-0", std::nullopt},
        {"letters", "abc", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(parse_unsigned_field(row.text, int(std::strlen(row.text))), row.value);
    }
}
