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

// What a replacement changed, so the window can repaint it.
struct TReplacement {
    // How many cells of the area held the tile replaced.
    long long Matches = 0;
    // A single-instance replacement: every stored copy of it that was emptied, in column then
    // row order (the matches after the first among them).
    std::vector<TCellPos> Emptied;
};

// Replaces every cell of `area` (cut off at the stored extent) holding palette position `from`
// (-1: any empty cell) by position `to` (-1: empty). A single-instance `to` lands in the first
// match in column order alone: every other stored copy of it, hidden cells included, is emptied,
// and so is every other match. Without a match nothing changes. The caller takes the undo
// snapshot first.
TReplacement ReplaceTile(TLevelGrid& level, const TGridRect& area, int from, int to);

// Sets every cell of the rectangle to `value`. Cells outside the stored extent are skipped.
void FillCells(TLevelGrid& level, const TGridRect& rect, TCell value);

// Empties every selected cell; the caller takes the undo snapshot first.
inline void ClearCells(TLevelGrid& level, const TGridRect& selection) {
    FillCells(level, selection, EmptyCell);
}

}  // namespace lodeforge
