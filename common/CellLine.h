#pragma once

#include <cstdlib>

namespace lodeforge {

// Visits the cells of the straight line from cell (fromColumn, fromRow) to cell (toColumn,
// toRow), both ends included, in order from the first: each cell touches the one before along
// an edge or at a corner, so a line drawn through them has no gaps (Bresenham's line).
template <typename Visit>
void ForEachCellOnLine(int fromColumn, int fromRow, int toColumn, int toRow, Visit visit) {
    const int dx = std::abs(toColumn - fromColumn);
    const int dy = -std::abs(toRow - fromRow);
    const int stepX = fromColumn < toColumn ? 1 : -1;
    const int stepY = fromRow < toRow ? 1 : -1;
    int error = dx + dy;
    int column = fromColumn;
    int row = fromRow;
    for (;;) {
        visit(column, row);
        if (column == toColumn && row == toRow) {
            return;
        }
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            column += stepX;
        }
        if (twice <= dx) {
            error += dx;
            row += stepY;
        }
    }
}

}  // namespace lodeforge
