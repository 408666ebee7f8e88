// The application icon in a terminal: a two-cell glyph, the same for every
// icon, since a cell cannot hold the picture. Null draws blanks.
#pragma once

#include <string>

#include "handles.h"

std::string icon_glyph(HICON icon, bool utf8_terminal);
