// The framework's message in the terminal: its text in a frame with the
// caption and an OK button, over the window it belongs to. Enter, Space,
// Escape or a click on OK closes it.
#pragma once

#include "term_screen.h"

void run_message_box(TermScreen& screen, const char* caption, const char* text, TermLayer* over);
