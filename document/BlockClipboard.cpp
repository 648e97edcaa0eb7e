/*
 * Copies a rectangle of cells into a grid of its own and writes such a grid back elsewhere. Both
 * work column by column and clip against each column's own length. A copy keeps the selection's
 * full shape, padded with empty cells, whereas a paste drops what falls past the level's edge.
 */
#include "document/BlockClipboard.h"

#include <algorithm>
#include <cstring>

namespace lodeforge {

TLevelGrid CopyBlock(const TLevelGrid& level, const TGridRect& selection) {
    TLevelGrid block;
    block.Columns().reserve(static_cast<std::size_t>(selection.Width()));
    for (int column = selection.Left; column <= selection.Right; ++column) {
        auto& copied =
            block.Columns().emplace_back(static_cast<std::size_t>(selection.Height()), EmptyCell);
        // The selection lies inside the stored extent; should it not, what lies outside copies
        // as empty rather than being read.
        if (column < 0 || column >= level.ColumnCount()) {
            continue;
        }
        const auto& cells = level[column];
        const int top = std::max(selection.Top, 0);
        const int bottom = std::min(selection.Bottom, static_cast<int>(cells.size()) - 1);
        if (top <= bottom) {
            // The offset keeps cells in their place within the selection: with Top at -2, row 0
            // lands at index 2.
            std::copy(cells.begin() + top, cells.begin() + bottom + 1,
                      copied.begin() + (top - selection.Top));
        }
    }
    return block;
}

std::optional<TGridRect> PasteBlock(TLevelGrid& level, const TLevelGrid& block, int left, int top,
                                    std::vector<TGridRect>* changed) {
    std::optional<TGridRect> pasted;
    // A negative corner refuses the whole paste instead of clipping it; the indexing below relies
    // on this.
    if (left < 0 || top < 0) {
        return pasted;
    }
    for (int i = 0; i < block.ColumnCount() && left + i < level.ColumnCount(); ++i) {
        const auto& source = block[i];
        const int rows =
            std::min(static_cast<int>(source.size()), level.ColumnLength(left + i) - top);
        // Negative when `top` lies past the column's end, so it must be caught before the cast to
        // an unsigned size.
        if (rows <= 0) {
            continue;
        }
        // Set before the comparison, so a column left unchanged still counts towards the returned
        // rectangle, though not in `changed`.
        pasted = TGridRect{left, top, left + i, top + rows - 1};
        TCell* target = level[left + i].data() + top;
        const auto bytes = static_cast<std::size_t>(rows) * sizeof(TCell);
        if (std::memcmp(target, source.data(), bytes) == 0) {
            continue;  // the column holds these cells already
        }
        std::memcpy(target, source.data(), bytes);
        if (changed != nullptr) {
            changed->push_back({left + i, top, left + i, top + rows - 1});
        }
    }
    return pasted;
}

}  // namespace lodeforge
