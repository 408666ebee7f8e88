// The font size at which a dialog fits the screen. A dialog is drawn at its
// template's font, and every position and size follows the font (dialog
// units), so a dialog larger than the screen's available area is shrunk by
// shrinking its font: the largest size, in quarter points down from the
// template's, at which the window with its frame fits. A dialog is never
// drawn larger than its template makes it. Measuring is the renderer's part.
#pragma once

#include <functional>

struct PixelSize {
    int width;
    int height;
};

// The smallest size tried: below it text is no longer readable, and a
// dialog that does not fit even so is drawn at it and left to the screen.
inline constexpr double smallest_fitting_points = 4;

// measure: the dialog's client size in pixels at a font size in points.
// frame: what the window's frame adds to the client size.
double fitting_point_size(double template_points, PixelSize available, PixelSize frame,
                          const std::function<PixelSize(double points)>& measure);
