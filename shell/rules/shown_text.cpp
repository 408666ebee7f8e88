#include "shown_text.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

void append_utf8(std::string& out, std::uint32_t code)
{
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

constexpr std::uint32_t replacement_character = 0xFFFD;

// The length of the valid UTF-8 sequence at bytes[0], with its code point;
// 0 when the sequence is invalid, overlong, a surrogate or cut short.
int decode_utf8(const unsigned char* bytes, int available, std::uint32_t& code)
{
    const unsigned char lead = bytes[0];
    int length;
    std::uint32_t min;
    if (lead < 0x80) {
        code = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, min = 0x80, code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, min = 0x800, code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, min = 0x10000, code = lead & 0x07;
    } else {
        return 0;
    }
    if (length > available)
        return 0;
    for (int i = 1; i < length; ++i) {
        if ((bytes[i] & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (bytes[i] & 0x3F);
    }
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

// Characters that would reorder, break or hide text: bidirectional controls,
// the Unicode line and paragraph separators and the zero-width characters.
const char* control_name(std::uint32_t code)
{
    switch (code) {
    case 0x200B: return "ZWSP";
    case 0x200C: return "ZWNJ";
    case 0x200D: return "ZWJ";
    case 0x2028: return "LSEP";
    case 0x2029: return "PSEP";
    case 0x2060: return "WJ";
    case 0xFEFF: return "ZWNBSP";
    case 0x061C: return "ALM";
    case 0x200E: return "LRM";
    case 0x200F: return "RLM";
    case 0x202A: return "LRE";
    case 0x202B: return "RLE";
    case 0x202C: return "PDF";
    case 0x202D: return "LRO";
    case 0x202E: return "RLO";
    case 0x2066: return "LRI";
    case 0x2067: return "RLI";
    case 0x2068: return "FSI";
    case 0x2069: return "PDI";
    default: return nullptr;
    }
}

void append_named(std::string& out, const char* name)
{
    out += "\u2039";
    out += name;
    out += "\u203A";
}

// Read by the scan's threads too; set before they start.
std::atomic<ShownForm> shown_form{ShownForm::Unicode};

// The ASCII form of one byte that is not a line break or tab kept as such.
void append_ascii(std::string& out, unsigned char byte)
{
    if (byte < 0x20 || byte == 0x7F) {
        out += '^';
        out += char(byte ^ 0x40);
    } else if (byte >= 0x80) {
        char hex[5];
        std::snprintf(hex, sizeof hex, "<%02X>", unsigned(byte));
        out += hex;
    } else {
        out += char(byte);
    }
}

}  // namespace

void set_shown_form(ShownForm form)
{
    shown_form.store(form, std::memory_order_relaxed);
}

std::string shown_text(const char* bytes, int length, bool multi_line, int name_length)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes);
    const bool ascii = shown_form.load(std::memory_order_relaxed) == ShownForm::Ascii;
    std::string out;
    out.reserve(std::size_t(std::min(length, 4 * shown_line_limit)));
    int line_start = 0;
    for (int i = 0; i < length;) {
        if (i - line_start >= shown_line_limit) {
            // The rest of the line is skipped without being looked at, so a
            // line of any length costs no more than the limit to show.
            int end = length;
            if (multi_line) {
                for (const int stop : {'\r', '\n'}) {
                    if (const void* found = std::memchr(data + i, stop, std::size_t(end - i)))
                        end = int(static_cast<const unsigned char*>(found) - data);
                }
            }
            if (end > i) {
                const std::string more = std::to_string(end - i) + " more bytes";
                out += ascii ? "...<" + more + ">" : "\u2026\u2039" + more + "\u203A";
                i = end;
                continue;  // the break itself is shown next
            }
        }
        // Line breaks and tabs are single bytes in either form.
        const bool breaks_lines = multi_line && i >= name_length;
        if (breaks_lines && (data[i] == '\r' || data[i] == '\n')) {
            if (data[i] == '\r' && i + 1 < length && data[i + 1] == '\n')
                ++i;
            ++i;
            out += '\n';
            line_start = i;
            continue;
        }
        if (breaks_lines && data[i] == '\t') {
            ++i;
            out += '\t';
            continue;
        }
        if (ascii) {
            append_ascii(out, data[i++]);
            continue;
        }
        std::uint32_t code;
        const int used = decode_utf8(data + i, length - i, code);
        if (used == 0) {
            append_utf8(out, replacement_character);
            ++i;
            continue;
        }
        i += used;
        if (code < 0x20) {
            append_utf8(out, 0x2400 + code);
        } else if (code == 0x7F) {
            append_utf8(out, 0x2421);
        } else if (code >= 0x80 && code <= 0x9F) {
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02X", unsigned(code));
            append_named(out, hex);
        } else if (const char* name = control_name(code)) {
            append_named(out, name);
        } else {
            append_utf8(out, code);
        }
    }
    return out;
}

std::string shown_file_name(const std::string& name)
{
    return shown_text(name.data(), int(name.size()), false);
}

CString typed_bytes(const std::string& utf8, bool multi_line)
{
    // Every piece below must fit an int; a longer text cannot fit a CString.
    if (utf8.size() > std::size_t(INT_MAX))
        throw std::bad_alloc();
    CString bytes;
    std::size_t start = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        if (multi_line && utf8[i] == '\n') {
            bytes.Append(utf8.data() + start, int(i - start));
            bytes += "\r\n";
            start = i + 1;
        }
    }
    bytes.Append(utf8.data() + start, int(utf8.size() - start));
    return bytes;
}
