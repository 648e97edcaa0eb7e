#pragma once

#include <vector>

#include "common/GridRect.h"
#include "document/LevelGrid.h"

namespace lodeforge {

struct TCellPos {
    int Column = 0;
    int Row = 0;
    friend bool operator==(const TCellPos&, const TCellPos&) = default;
};

// What placing a tile changed, so the window can repaint it.
struct TPlacement {
    // A single-instance tile: every former copy was emptied (Emptied, in column then row order,
    // to be repainted as not selected) and the tile went to Placed alone (repainted as selected).
    // Otherwise the whole selection was filled and is repainted as selected.
    bool SingleInstance = false;
    std::vector<TCellPos> Emptied;
    TCellPos Placed;
};

// The value a chosen palette position stores: its low 8 bits read as a signed number, so the
// position itself for a palette entry and EmptyCell for -1 (nothing chosen).
inline constexpr TCell CellOfPosition(int position) {
    return static_cast<TCell>(position);
}

// Places palette position `position` (-1 when nothing is chosen) into the selection. A
// single-instance tile is first removed from the whole stored level, hidden cells included, and
// then lands in the selection's top-left cell only; anything else fills the selection. The
// caller takes the undo snapshot first.
TPlacement PlaceTile(TLevelGrid& level, const TGridRect& selection, int position);

// Sets every cell of the rectangle to `value`. Cells outside the stored extent are skipped.
void FillCells(TLevelGrid& level, const TGridRect& rect, TCell value);

// Empties every selected cell; the caller takes the undo snapshot first.
inline void ClearCells(TLevelGrid& level, const TGridRect& selection) {
    FillCells(level, selection, EmptyCell);
}

}  // namespace lodeforge
