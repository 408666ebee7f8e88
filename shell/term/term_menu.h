// A pop-up menu in the terminal: the entries of a window's system menu in a
// frame, one chosen with the arrows and Enter, a mnemonic letter or a click;
// Escape, F10 or a click elsewhere closes it with none.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "renderer.h"
#include "term_screen.h"

// anchor: the menu's top-left cell in the cells of the layer it drops from.
std::optional<UINT> run_menu(TermScreen& screen, const std::vector<MenuEntry>& entries, TermLayer& over,
                             std::pair<int, int> anchor);
