#pragma once

#include <QString>

#include "common/GridRect.h"

namespace lodeforge {

// Assistive tools (a screen reader, through AT-SPI on Linux) see a TDrawGrid as a table: its
// cells are table cells, named by the grid's cell-name handler (TDrawGrid::SetOnCellName),
// described by their column and row, selected as the grid's selection has them, and the current
// cell is the focused one while the grid has the keyboard focus; every move of it is reported
// as a focus change. A cell's accessible object is made when a tool first asks for that cell
// and kept while the grid lives, so a level of a million cells costs nothing until it is read.
// The table's column and row headers are named "Column 0", "Row 0" and on, counted as the
// window's status bar counts.
//
class TDrawGrid;

// Installs the accessibility factory for grids (once, however often it is called) and has
// `grid` report its focus and selection changes to the tools. The grid's constructor calls it.
// A cell entering or leaving the selection reports its selected state; a selection of more
// than one cell is said to the tools (TAnnouncer) as SelectionSpoken has it.
void MakeAccessible(TDrawGrid& grid);

// Tells the tools that the cells of `cells` (clipped to the grid) may show other tiles: each
// cell whose accessible object was made reports its name changed. The grid's repaints of
// changed cells call it.
void ReportCellsChanged(TDrawGrid& grid, const TGridRect& cells);

// "3 by 2 selected, Column 1, Row 3 to Column 3, Row 4": a selection as it is said.
QString SelectionSpoken(const TGridRect& selection);

}  // namespace lodeforge
