// The names screen readers announce for a dialog's controls. A button and a
// label are named by their text without mnemonic marks. A box is named by
// the label that stands by it on screen: above it (their columns overlap)
// or to its left (their rows overlap), the nearest by the gap between them,
// each label naming the one box nearest to it. Template order alone would
// misname boxes whose label follows them (the drawer's "Max Number" label
// comes after its box, just before the spare box). A box no label stands
// by, and an icon, have no name of their own.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "resources.h"

// One name per control, in template order; empty: none.
std::vector<std::string> accessible_names(std::span<const ControlTemplate> controls);
