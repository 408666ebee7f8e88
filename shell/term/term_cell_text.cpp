/*
 * Splits UTF-8 text into terminal cells and measures them. next_cell() decodes one character, asks
 * width_of() how wide it is, and either substitutes a printable name or takes in the zero-width
 * marks that follow. Each call moves pos on by at least one byte, so loops over a text end.
 * text_width() adds up the same cells, which keeps measuring and drawing in step.
 */
#include "term_cell_text.h"

#include <cstdint>
#include <cstdio>
#include <cwchar>

namespace {

// The text is valid UTF-8 (shown_text makes it so); a stray byte counts as
// one character of its own.
std::uint32_t decode(std::string_view text, std::size_t& pos)
{
    const auto lead = static_cast<unsigned char>(text[pos]);
    int length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 1;
    if (pos + std::size_t(length) > text.size())
        length = 1;
    // The shift leaves the lead byte's payload bits: for C3 A9 the length is 2, the mask 0x1F and
    // the lead gives 3, so the code is 3 << 6 | 0x29 = 0xE9.
    std::uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (int i = 1; i < length; ++i)
        code = (code << 6) | (static_cast<unsigned char>(text[pos + std::size_t(i)]) & 0x3F);
    pos += std::size_t(length);
    return code;
}

TextCell code_name(std::uint32_t code)
{
    char name[16];
    const int length = std::snprintf(name, sizeof name, "<U+%04X>", unsigned(code));
    return {std::string(name, std::size_t(length)), length};
}

// What a terminal that shows only ASCII shows for a character it cannot:
// a control as a caret and its letter, else its bytes' hex codes.
TextCell ascii_name(std::string_view bytes, std::uint32_t code)
{
    // Flipping bit 0x40 gives the caret letter: 0x1B becomes '[' and 0x7F becomes '?'.
    if (code < 0x20 || code == 0x7F)
        return {std::string{'^', char(code ^ 0x40)}, 2};
    std::string name;
    for (const char byte : bytes) {
        char hex[5];
        std::snprintf(hex, sizeof hex, "<%02X>", unsigned(static_cast<unsigned char>(byte)));
        name += hex;
    }
    return {name, int(name.size())};
}

// -1 means the character cannot be shown as itself, 0 that it is a mark joining the one before.
// Without UTF-8 everything beyond ASCII is -1, so no marks are joined there.
int width_of(std::uint32_t code, bool utf8_terminal)
{
    if (code < 0x80)
        return code >= 0x20 && code < 0x7F ? 1 : -1;
    return utf8_terminal ? ::wcwidth(wchar_t(code)) : -1;
}

}  // namespace

TextCell next_cell(std::string_view text, std::size_t& pos, int column, bool utf8_terminal)
{
    const std::size_t start = pos;
    const std::uint32_t code = decode(text, pos);
    if (code == '\t') {
        // At column 5 a tab takes 3 cells, at column 8 a full 8; it takes at least one.
        const int width = 8 - column % 8;
        return {std::string(std::size_t(width), ' '), width};
    }
    const int width = width_of(code, utf8_terminal);
    if (width <= 0)
        return utf8_terminal ? code_name(code) : ascii_name(text.substr(start, pos - start), code);
    TextCell cell{std::string(text.substr(start, pos - start)), width};
    // pos moves on only once a mark is accepted, so the character that ends the loop is left for
    // the next call. The cell's width stays that of its base character.
    while (pos < text.size()) {
        std::size_t after = pos;
        const std::uint32_t mark = decode(text, after);
        if (mark < 0x80 || width_of(mark, utf8_terminal) != 0)
            break;
        cell.glyph.append(text.substr(pos, after - pos));
        pos = after;
    }
    return cell;
}

char32_t first_character(std::string_view text)
{
    std::size_t pos = 0;
    return text.empty() ? 0 : char32_t(decode(text, pos));
}

int text_width(std::string_view text, bool utf8_terminal)
{
    int width = 0;
    // The running width is passed as the column so that tabs come out right: "a\tb" takes 1 + 7 +
    // 1 = 9 cells.
    for (std::size_t pos = 0; pos < text.size();)
        width += next_cell(text, pos, width, utf8_terminal).width;
    return width;
}
