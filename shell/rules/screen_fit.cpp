#include "screen_fit.h"

#include <algorithm>

double fitting_point_size(double template_points, PixelSize available, PixelSize frame,
                          const std::function<PixelSize(double points)>& measure)
{
    const auto fits = [&](double points) {
        const PixelSize size = measure(points);
        return size.width + frame.width <= available.width && size.height + frame.height <= available.height;
    };
    // Rounded font metrics do not shrink strictly with the size, so every
    // step is tried from the top rather than searched by halves.
    double points = template_points;
    while (points > smallest_fitting_points && !fits(points))
        points -= 0.25;
    return points > smallest_fitting_points ? points : std::min(template_points, smallest_fitting_points);
}
