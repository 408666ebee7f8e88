// The text form of an integer field of a dialog: what an integer box
// accepts when its text is taken into the field.
#pragma once

#include <optional>

#include "platform/win_types.h"

// Blanks (spaces, tabs), an optional sign, one or more decimal digits, blanks;
// the value must fit an int. Nothing else is accepted.
std::optional<int> parse_integer_field(const char* text, int length);
// The same for an unsigned field: no minus sign, and the value must fit UINT.
std::optional<UINT> parse_unsigned_field(const char* text, int length);
