#pragma once

#include "document/LevelGrid.h"

namespace lodeforge {

// The tile picture a cell shows: its palette entry's picture, or -1 (no picture) for an empty
// cell and for one outside the stored extent, which the view shows like an empty one.
inline int CellPictureIndex(const TLevelGrid& level, int column, int row) {
    if (!level.Contains(column, row)) {
        return -1;
    }
    const TCell cell = level[column][row];
    return IsEmptyCell(cell) || cell >= PaletteSize ? -1 : Palette[cell].ImageIndex;
}

}  // namespace lodeforge
