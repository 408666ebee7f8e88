// Dialog templates mapped onto the terminal's cells: at full size where the
// terminal has room, else onto fewer cells with every control still as large
// as its text needs and none overlapping.
#include <gtest/gtest.h>

#include <vector>

#include "term_template_cells.h"

namespace {

ControlTemplate control(short x, short y, short cx, short cy)
{
    return {"button", 1, "", 0, x, y, cx, cy, 0, 0};
}

DialogTemplate dialog_of(const std::vector<ControlTemplate>& controls, short cx, short cy)
{
    DialogTemplate dialog{};
    dialog.cx = cx;
    dialog.cy = cy;
    dialog.controls = controls;
    return dialog;
}

bool overlap(const CellRect& a, const CellRect& b)
{
    return a.row < b.bottom() && b.row < a.bottom() && a.column < b.right() && b.column < a.right();
}

}  // namespace

TEST(TemplateCells, FullSizeIsFourByEightUnitsACellWhereItFits)
{
    // 200 x 80 units: 50 x 10 cells; a control at 40, 16, 80 x 24 units.
    const std::vector<ControlTemplate> controls{control(40, 16, 80, 24)};
    const TemplateCells cells = template_cells(dialog_of(controls, 200, 80), {{4, 1}}, {100, 40});
    EXPECT_EQ(cells.client.width, 50);
    EXPECT_EQ(cells.client.height, 10);
    ASSERT_EQ(cells.controls.size(), 1u);
    EXPECT_EQ(cells.controls[0].column, 10);
    EXPECT_EQ(cells.controls[0].row, 2);
    EXPECT_EQ(cells.controls[0].width, 20);
    EXPECT_EQ(cells.controls[0].height, 3);
}

TEST(TemplateCells, AControlKeepsTheCellsItsTextNeedsAndACellBeforeItsNeighbour)
{
    // Side by side in the same rows: 17 cells and 5 units (a cell) apart at
    // full size; the first needs 18.
    const std::vector<ControlTemplate> controls{control(8, 0, 68, 8), control(81, 0, 40, 8)};
    const TemplateCells cells = template_cells(dialog_of(controls, 200, 16), {{18, 1}, {4, 1}}, {100, 40});
    EXPECT_EQ(cells.controls[0].column, 2);
    EXPECT_EQ(cells.controls[0].width, 18);
    // Pushed on by a cell to keep the cell between them...
    EXPECT_EQ(cells.controls[1].column, 21);
    // ...which the room after it absorbs: the dialog keeps its width.
    EXPECT_EQ(cells.client.width, 50);
}

TEST(TemplateCells, ASmallerTerminalGetsFewerCellsWithNoControlSmallerThanItsTextOrOverlapping)
{
    struct Row {
        const char* name;
        CellSize room;
    };
    // Three controls in a row over a box below them, 376 x 276 units as the
    // drawer's dialog: 94 x 35 cells at full size.
    const std::vector<ControlTemplate> controls{control(7, 7, 56, 9), control(81, 7, 56, 15),
                                                control(144, 7, 57, 14), control(7, 67, 362, 202)};
    const std::vector<CellSize> least{{10, 1}, {7, 1}, {4, 1}, {4, 4}};
    const Row rows[] = {
        {"80-by-25-terminal", {78, 23}},
        {"100-by-30-terminal", {98, 28}},
        {"40-by-12-terminal", {38, 10}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TemplateCells cells = template_cells(dialog_of(controls, 376, 276), least, row.room);
        EXPECT_LE(cells.client.width, row.room.width);
        EXPECT_LE(cells.client.height, row.room.height);
        // As large as it may be: no more than a cell short of the room.
        EXPECT_GE(cells.client.width, std::min(94, row.room.width) - 1);
        for (std::size_t i = 0; i < controls.size(); ++i) {
            const CellRect& r = cells.controls[i];
            EXPECT_GE(r.width, least[i].width) << i;
            EXPECT_GE(r.height, least[i].height) << i;
            EXPECT_GE(r.column, 0) << i;
            EXPECT_GE(r.row, 0) << i;
            EXPECT_LE(r.right(), cells.client.width) << i;
            EXPECT_LE(r.bottom(), cells.client.height) << i;
            for (std::size_t j = 0; j < i; ++j)
                EXPECT_FALSE(overlap(r, cells.controls[j])) << i << " and " << j;
        }
        // The order of the template stays: left to right, top to bottom.
        EXPECT_LT(cells.controls[0].right(), cells.controls[1].column + 1);
        EXPECT_LT(cells.controls[1].right(), cells.controls[2].column + 1);
        EXPECT_LE(cells.controls[1].bottom(), cells.controls[3].row);
    }
}

TEST(TemplateCells, BelowTheSmallestFitTheSmallestMappingIsLargerThanTheRoom)
{
    // Two controls side by side need 20 + 1 + 20 cells whatever the scale.
    const std::vector<ControlTemplate> controls{control(0, 0, 100, 8), control(120, 0, 100, 8)};
    const TemplateCells cells = template_cells(dialog_of(controls, 220, 8), {{20, 1}, {20, 1}}, {30, 10});
    EXPECT_EQ(cells.controls[0].width, 20);
    EXPECT_EQ(cells.controls[1].width, 20);
    EXPECT_GE(cells.controls[1].column, 21);
    EXPECT_GT(cells.client.width, 30);
    EXPECT_LE(cells.client.width, 41);
}
