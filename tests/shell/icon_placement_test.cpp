/*
 * Checks two pieces of pixel arithmetic, centring an icon and scaling dialog units, at the values
 * where rounding shows.
 */
#include <gtest/gtest.h>

#include "dialog_units.h"
#include "icon_placement.h"

TEST(IconPlacement, CentresRoundingHalfUpAndTruncatingTowardZero)
{
    struct Row {
        const char* name;
        int client;
        int origin;
    };
    // The origin is (client - 32 + 1) / 2 in integer division: 33 gives 2 / 2 = 1, and 20 gives
    // -11 / 2 = -5, not -6.
    const Row rows[] = {
        {"exact-fit", 32, 0},
        {"one-spare-pixel-rounds-up", 33, 1},
        {"two-spare-pixels", 34, 1},
        {"narrower-than-icon-truncates-toward-zero", 20, -5},
        {"zero-client", 0, -15},
        {"wide-client", 300, 134},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(centred_icon_origin(row.client, 100, 32, 32).x, row.origin);
        EXPECT_EQ(centred_icon_origin(100, row.client, 32, 32).y, row.origin);
    }
}

TEST(DialogUnits, ScaleByQuarterWidthAndEighthHeightRounded)
{
    // The original's system font: average width 6, height 13.
    const DialogUnits units{6, 13};
    EXPECT_EQ(units.x(4), 6);
    EXPECT_EQ(units.x(235), 353);  // 352.5 rounds up
    EXPECT_EQ(units.y(8), 13);
    EXPECT_EQ(units.y(55), 89);    // 89.375
    EXPECT_EQ(units.y(-3), -5);    // -4.875
    EXPECT_EQ(average_char_width(52 * 6), 6);
    // The total width is divided by 52: 338 / 52 = 6.5.
    EXPECT_EQ(average_char_width(52 * 6 + 26), 7);  // 6.5 rounds up
}
