// What the terminal driver's virtual screen shows, for the tests of the
// terminal renderer's own drawing: cells by row and column, and the size of
// the terminal, which a test may change as a person resizes a window.
#pragma once

#include <string>

namespace dialog_driver {

// The characters of width cells from row, column (a double-width character
// once, for both its cells).
std::string screen_text(int row, int column, int width);
// The first row that shows the text, or -1.
int screen_row_with(const std::string& text);
// The column of the text in that row, or -1.
int screen_column_of(int row, const std::string& text);
// Whether the cell shows in reverse or bold, as a focused control does.
bool screen_marked(int row, int column);
// Sends bytes as the terminal would (a mouse report, say) and waits until
// the renderer has handled them.
void send_to_terminal(const std::string& bytes);
// Sends bytes as the terminal would, for a window that reads its own input
// (the progress window): nothing here hands them on.
void write_to_terminal(const std::string& bytes);
// Resizes the terminal and has the renderer redraw; the default is 40 x 100.
void resize_screen(int rows, int columns);

}  // namespace dialog_driver
