/*
 * Picks two diamonds in a UTF-8 terminal, two ASCII characters elsewhere.
 */
#include "term_icon.h"

std::string icon_glyph(HICON icon, bool utf8_terminal)
{
    if (!icon)
        return "  ";
    return utf8_terminal ? "\u25C6\u25C6" : "<>";
}
