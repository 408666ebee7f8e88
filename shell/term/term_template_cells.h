// Where a dialog template's controls stand in terminal cells: 4 x 8 dialog
// units a cell where the terminal has room for that, else mapped onto fewer
// cells, each axis on its own, as a window shrinks to fit its screen.
//
// Every edge of the template is mapped by one rising function of its
// position, so controls that do not overlap in the template do not overlap
// in cells; each control keeps the cells its text needs, and controls that
// face each other with a cell between them at full size keep a cell between
// them. What that takes beyond the plain scale comes out of the room between
// controls further on. Where even the smallest mapping does not fit, that
// one is used, and the screen scrolls the dialog.
#pragma once

#include <vector>

#include "resources.h"
#include "term_canvas.h"

struct CellSize {
    int width;
    int height;
};

struct TemplateCells {
    CellSize client;                 // the client area
    std::vector<CellRect> controls;  // in template order, in client cells
};

// The cells a span of the template takes at full size: its edges rounded,
// units_per_cell 4 across and 8 down.
int full_size_cells(int start, int length, int units_per_cell);

// least: the fewest cells each control takes, in template order; room: the
// client cells the terminal has.
TemplateCells template_cells(const DialogTemplate& dialog, const std::vector<CellSize>& least, CellSize room);
