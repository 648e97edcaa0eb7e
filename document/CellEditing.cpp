#include "document/CellEditing.h"

#include <algorithm>
#include <cstring>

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
        TCell* const cells = level[column].data();
        const std::size_t length = level[column].size();
        // memchr looks at many cells at a time, and most columns hold no copy at all.
        for (std::size_t row = 0; row < length; ++row) {
            const void* copy =
                std::memchr(cells + row, static_cast<unsigned char>(value), length - row);
            if (copy == nullptr) {
                break;
            }
            row = static_cast<std::size_t>(static_cast<const TCell*>(copy) - cells);
            cells[row] = EmptyCell;
            placement.Emptied.push_back({column, static_cast<int>(row)});
        }
    }
    placement.Placed = {selection.Left, selection.Top};
    if (level.Contains(selection.Left, selection.Top)) {
        level[selection.Left][selection.Top] = value;
    }
    return placement;
}

}  // namespace lodeforge
