// What one press of "PRESS" does, and the two mode switches, on plain values:
// the counter reading, the output text, Max Number and Result. Only the low
// 32 bits of the counter enter a draw. Nothing here reads the counter or
// touches a control; the dialog exchanges the values around each call.
#pragma once

#include "platform/cstring.h"
#include "platform/win_types.h"

// 0 number mode (the start), 1 word mode.
extern int draw_mode;

// Result is unsigned: with Max Number read as unsigned, a draw may exceed the
// range of int (a negative Max Number is 2^32 minus its magnitude).
// Number mode: result = low mod max_number + 1, both read as unsigned 32-bit;
// a Max Number of 0 draws nothing and leaves result alone. Word mode with
// words loaded: appends one drawn word and a blank to text (after "\r\n" once
// the current line is past 55 characters) and sets result to 1. Word mode with
// no words: nothing changes.
void draw_press(LONGLONG count, CString& text, int max_number, UINT& result);

void set_word_mode(UINT& result);
void set_number_mode(UINT& result);
