/*
 * Checks the choice of the font size at which a dialog and its window frame fit on a screen. The
 * function under test asks a callback for the dialog's pixel size at a given point size, so simple
 * arithmetic stands in for real fonts and windows here.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "screen_fit.h"

namespace {

// The drawer at 96 dpi: 1222 x 794 pixels at its 16 points, in proportion
// below (rounded, as font metrics are).
PixelSize drawer_at(double points)
{
    return {int(std::lround(1222 * points / 16)), int(std::lround(794 * points / 16))};
}

}  // namespace

TEST(ScreenFit, LargestQuarterPointAtWhichTheDialogAndItsFrameFit)
{
    struct Row {
        const char* name;
        PixelSize available;
        PixelSize frame;
        double points;
    };
    const Row rows[] = {
        {"fits-as-it-is", {1920, 1080}, {10, 30}, 16},
        {"exactly-fits-with-frame", {1232, 824}, {10, 30}, 16},
        {"never-grows-on-a-big-screen", {7680, 4320}, {10, 30}, 16},
        // 600 - 30 = 570 rows: 794 * p / 16 <= 570 gives p <= 11.486.
        {"small-screen-height-decides", {1024, 600}, {10, 30}, 11.25},
        // 1024 - 10 = 1014 columns: 1222 * p / 16 <= 1014 gives p <= 13.27.
        {"width-decides", {1024, 1200}, {10, 30}, 13.25},
        {"frame-counts", {1366, 768}, {0, 0}, 15.25},
        {"frame-counts-with-a-title-bar", {1366, 768}, {2, 40}, 14.5},
        {"too-small-for-any-size-gets-the-smallest", {100, 60}, {10, 30}, smallest_fitting_points},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Exact comparison of doubles is sound because quarter points have exact binary values.
        // With 570 rows free, 11.25 points need 558 and 11.5 would need 571, so 11.25 is expected.
        EXPECT_EQ(fitting_point_size(16, row.available, row.frame, drawer_at), row.points);
    }
}

// The smallest size limits shrinking only. At 3 points the dialog needs 300 pixels where 100 are
// free, yet it keeps its 3 points, while one of 8 points that fits at no size goes down to the
// limit.
TEST(ScreenFit, SmallTemplateFontIsNeverRaised)
{
    const auto tiny = [](double points) { return PixelSize{int(points * 100), int(points * 100)}; };
    EXPECT_EQ(fitting_point_size(3, {100, 100}, {0, 0}, tiny), 3);
    EXPECT_EQ(fitting_point_size(8, {10, 10}, {0, 0}, tiny), smallest_fitting_points);
}
