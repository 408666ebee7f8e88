// The shown text against a plain reading of its rules, byte by byte: every
// input byte is either part of a valid UTF-8 sequence shown as itself or as
// its symbol, or shown as U+FFFD on its own; line breaks of a multi-line box
// become "\n". And typed text comes back with "\n" as "\r\n" in a multi-line
// box, unchanged in a single-line one.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "shown_text.h"
#include "property.h"

namespace {

// Appends code as UTF-8. Everything appends to one string, so that a run
// makes few allocations: the sanitizer makes each one dear.
void encode(std::uint32_t code, std::string& out)
{
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 + (code >> 6));
        out += char(0x80 + (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 + (code >> 12));
        out += char(0x80 + ((code >> 6) & 0x3F));
        out += char(0x80 + (code & 0x3F));
    } else {
        out += char(0xF0 + (code >> 18));
        out += char(0x80 + ((code >> 12) & 0x3F));
        out += char(0x80 + ((code >> 6) & 0x3F));
        out += char(0x80 + (code & 0x3F));
    }
}

// The sequence at text[at] is valid when re-encoding the code point its
// bits spell gives the same bytes: that rules out bad continuation bytes,
// overlong forms and cut sequences; surrogates and code points past
// U+10FFFF are ruled out by value. 0 when invalid.
std::size_t valid_length(const std::string& text, std::size_t at, std::uint32_t& code, std::string& scratch)
{
    const auto lead = std::uint8_t(text[at]);
    std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 && lead < 0xF8 ? 4 : lead >= 0xE0 && lead < 0xF0 ? 3
                         : lead >= 0xC0 && lead < 0xE0                ? 2
                                                                      : 0;
    if (length == 0 || at + length > text.size())
        return 0;
    const std::uint32_t lead_bits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    code = lead & lead_bits[length];
    for (std::size_t i = 1; i < length; ++i)
        code = code * 64 + (std::uint8_t(text[at + i]) & 0x3F);
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    scratch.clear();
    encode(code, scratch);
    return text.compare(at, length, scratch) == 0 ? length : 0;
}

// Bidirectional controls, the line and paragraph separators and the
// zero-width characters.
struct ControlName {
    std::uint32_t code;
    const char* name;
};
constexpr ControlName control_names[] = {
    {0x061C, "ALM"},  {0x200E, "LRM"},  {0x200F, "RLM"},  {0x202A, "LRE"}, {0x202B, "RLE"},
    {0x202C, "PDF"},  {0x202D, "LRO"},  {0x202E, "RLO"},  {0x2066, "LRI"}, {0x2067, "RLI"},
    {0x2068, "FSI"},  {0x2069, "PDI"},  {0x200B, "ZWSP"}, {0x200C, "ZWNJ"}, {0x200D, "ZWJ"},
    {0x2028, "LSEP"}, {0x2029, "PSEP"}, {0x2060, "WJ"},   {0xFEFF, "ZWNBSP"},
};

const char* control_name(std::uint32_t code)
{
    for (const ControlName& control : control_names)
        if (control.code == code)
            return control.name;
    return nullptr;
}

void named(const char* name, std::string& out)
{
    out += "\u2039";
    out += name;
    out += "\u203A";
}

std::string reference_shown(const std::string& bytes, bool multi_line)
{
    std::string out;
    std::string scratch;
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::uint32_t code = 0;
        const std::size_t length = valid_length(bytes, at, code, scratch);
        if (length == 0) {
            out += "\uFFFD";
            ++at;
            continue;
        }
        const std::size_t original = at;
        at += length;
        if (multi_line && code == '\r' && at < bytes.size() && bytes[at] == '\n') {
            out += "\n";
            ++at;
        } else if (multi_line && (code == '\r' || code == '\n' || code == '\t')) {
            out += code == '\t' ? "\t" : "\n";
        } else if (code < 0x20) {
            encode(0x2400 + code, out);
        } else if (code == 0x7F) {
            out += "\u2421";
        } else if (code >= 0x80 && code < 0xA0) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "%02X", unsigned(code));
            named(hex, out);
        } else if (const char* name = control_name(code)) {
            named(name, out);
        } else {
            out.append(bytes, original, length);
        }
    }
    return out;
}

std::string reference_typed(const std::string& utf8, bool multi_line)
{
    std::string out;
    for (const char c : utf8) {
        if (multi_line && c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

}  // namespace

// Inputs stay below shown_line_limit (libFuzzer's lengths are shorter), so
// the cut of long lines is not part of the reference; shown_text_test checks
// it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size >= std::size_t(shown_line_limit))
        return 0;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (const bool multi_line : {false, true}) {
        check(shown_text(bytes.data(), int(bytes.size()), multi_line) == reference_shown(bytes, multi_line));
        const CString typed = typed_bytes(bytes, multi_line);
        check(std::string(typed.GetString(), std::size_t(typed.GetLength())) == reference_typed(bytes, multi_line));
    }
    return 0;
}
