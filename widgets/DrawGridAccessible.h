#pragma once

namespace lodeforge {

// Assistive tools (a screen reader, through AT-SPI on Linux) see a TDrawGrid as a table: its
// cells are table cells, named by the grid's cell-name handler (TDrawGrid::SetOnCellName),
// described by their column and row, selected as the grid's selection has them, and the current
// cell is the focused one while the grid has the keyboard focus; every move of it is reported
// as a focus change. A cell's accessible object is made when a tool first asks for that cell
// and kept while the grid lives, so a level of a million cells costs nothing until it is read.
//
class TDrawGrid;

// Installs the accessibility factory for grids (once, however often it is called) and has
// `grid` report its focus and selection changes to the tools. The grid's constructor calls it.
void MakeAccessible(TDrawGrid& grid);

}  // namespace lodeforge
