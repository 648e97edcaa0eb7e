#include "document/CellEditing.h"

#include <algorithm>

namespace lodeforge {

void FillCells(TLevelGrid& level, const TGridRect& rect, TCell value) {
    const int left = std::max(rect.Left, 0);
    const int right = std::min(rect.Right, level.ColumnCount() - 1);
    for (int column = left; column <= right; ++column) {
        auto& cells = level[column];
        const int top = std::max(rect.Top, 0);
        const int bottom = std::min(rect.Bottom, static_cast<int>(cells.size()) - 1);
        if (top <= bottom) {
            std::fill(cells.begin() + top, cells.begin() + bottom + 1, value);
        }
    }
}

TPlacement PlaceTile(TLevelGrid& level, const TGridRect& selection, int position) {
    TPlacement placement;
    const TCell value = CellOfPosition(position);
    if (!IsSingleInstanceTile(position)) {
        FillCells(level, selection, value);
        return placement;
    }
    placement.SingleInstance = true;
    for (int column = 0; column < level.ColumnCount(); ++column) {
        auto& cells = level[column];
        for (auto it = std::find(cells.begin(), cells.end(), value); it != cells.end();
             it = std::find(it + 1, cells.end(), value)) {
            *it = EmptyCell;
            placement.Emptied.push_back({column, static_cast<int>(it - cells.begin())});
        }
    }
    placement.Placed = {selection.Left, selection.Top};
    if (level.Contains(selection.Left, selection.Top)) {
        level[selection.Left][selection.Top] = value;
    }
    return placement;
}

}  // namespace lodeforge
