// What only the Qt driver can say about a window: its widget, for checks of
// fonts, pixels and window relations, and right clicks at pixel positions.
#pragma once

#include <string>
#include <vector>

#include "dialog_driver.h"

class QWidget;

namespace dialog_driver {

QWidget* widget_of(ModalWindow& window);

// A right click at x, y of the client area: the entries of the system menu
// it opens, or none when the click falls on a control.
std::vector<std::string> right_click_menu_entries(ModalWindow& window, int x, int y);

}  // namespace dialog_driver
