#include "document/BlockClipboard.h"

#include <algorithm>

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
            std::copy(cells.begin() + top, cells.begin() + bottom + 1,
                      copied.begin() + (top - selection.Top));
        }
    }
    return block;
}

std::optional<TGridRect> PasteBlock(TLevelGrid& level, const TLevelGrid& block, int left, int top) {
    std::optional<TGridRect> pasted;
    if (left < 0 || top < 0) {
        return pasted;
    }
    for (int i = 0; i < block.ColumnCount() && left + i < level.ColumnCount(); ++i) {
        const auto& source = block[i];
        const int rows =
            std::min(static_cast<int>(source.size()), level.ColumnLength(left + i) - top);
        if (rows <= 0) {
            continue;
        }
        std::copy_n(source.begin(), rows, level[left + i].begin() + top);
        pasted = TGridRect{left, top, left + i, top + rows - 1};
    }
    return pasted;
}

}  // namespace lodeforge
