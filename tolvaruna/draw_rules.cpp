#include "draw_rules.h"

#include "word_set.h"

int draw_mode;

namespace {

constexpr int LINE_LIMIT = 55;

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
    if (text.GetLength() - last_carriage_return(text) > LINE_LIMIT)
        text += "\r\n";
    text += word_list[low % DWORD(word_count)];
    text += " ";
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
