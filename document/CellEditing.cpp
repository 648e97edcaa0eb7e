#include "document/CellEditing.h"

#include <algorithm>
#include <cstring>
#include <optional>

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

TReplacement ReplaceTile(TLevelGrid& level, const TGridRect& area, int from, int to) {
    TReplacement replacement;
    const TCell wanted = CellOfPosition(from);
    const TCell value = CellOfPosition(to);
    const auto matches = [&](TCell cell) {
        return IsEmptyCell(wanted) ? IsEmptyCell(cell) : cell == wanted;
    };
    const int left = std::max(area.Left, 0);
    const int right = std::min(area.Right, level.ColumnCount() - 1);
    const int top = std::max(area.Top, 0);
    std::optional<TCellPos> first;
    for (int column = left; column <= right; ++column) {
        auto& cells = level[column];
        const int bottom = std::min(area.Bottom, static_cast<int>(cells.size()) - 1);
        for (int row = top; row <= bottom; ++row) {
            if (matches(cells[static_cast<std::size_t>(row)])) {
                ++replacement.Matches;
                if (!first) {
                    first = TCellPos{column, row};
                }
                if (!IsSingleInstanceTile(to)) {
                    cells[static_cast<std::size_t>(row)] = value;
                }
            }
        }
    }
    if (!first || !IsSingleInstanceTile(to)) {
        return replacement;
    }
    // Every match and every copy of the tile empty, then the tile into the first match.
    for (int column = 0; column < level.ColumnCount(); ++column) {
        auto& cells = level[column];
        for (int row = 0; row < static_cast<int>(cells.size()); ++row) {
            TCell& cell = cells[static_cast<std::size_t>(row)];
            const bool match = area.Contains(column, row) && matches(cell);
            if ((match || cell == value) && TCellPos{column, row} != *first) {
                if (!IsEmptyCell(cell)) {
                    replacement.Emptied.push_back({column, row});
                }
                cell = EmptyCell;
            }
        }
    }
    level[first->Column][first->Row] = value;
    return replacement;
}

}  // namespace lodeforge
