#include "draw_rules.h"

#include "word_set.h"

#include <cstring>

int draw_mode;

namespace {

constexpr int line_limit = 55;

// The position of the last carriage return, or 0 if there is none. Position 0
// is never examined, so a leading one also gives 0.
int last_carriage_return(const CString& text)
{
    for (int i = text.GetLength() - 1; i >= 1; --i)
        if (text.GetAt(i) == '\r')
            return i;
    return 0;
}

}  // namespace

void draw_press(LONGLONG count, CString& text, int max_number, UINT& result)
{
    const DWORD low = DWORD(count);
    if (draw_mode == 0) {
        const DWORD limit = DWORD(max_number);
        if (limit != 0)
            result = low % limit + 1;
        return;
    }
    if (word_count <= 0)
        return;
    // Put together apart and appended at once: when memory runs out the text
    // is left as it was, not with a line break and no word.
    const char* word = word_list[low % DWORD(word_count)];
    const bool new_line = text.GetLength() - last_carriage_return(text) > line_limit;
    CString piece;
    piece.Preallocate((new_line ? 2 : 0) + int(std::strlen(word)) + 1);
    if (new_line)
        piece += "\r\n";
    piece += word;
    piece += " ";
    text += piece;
    result = 1;
}

void set_word_mode(UINT& result)
{
    draw_mode = 1;
    result = 1;
}

void set_number_mode(UINT& result)
{
    draw_mode = 0;
    result = 1;
}
