#pragma once

#include <optional>
#include <vector>

#include "common/GridRect.h"
#include "document/LevelGrid.h"

namespace lodeforge {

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

// ---- The painting tools' rules. The caller takes the undo snapshot when a gesture begins. ----

// Whether PlaceTile(level, rect, position) would change any cell: for a single-instance tile,
// unless the rectangle's top-left cell holds the level's only copy of it; otherwise, when a
// stored cell of the rectangle holds another value.
bool PlacementChangesCells(const TLevelGrid& level, const TGridRect& rect, int position);

// Whether one of `cells` that the stored level holds holds a value other than `value`.
bool AnyCellDiffers(const TLevelGrid& level, const std::vector<TCellPos>& cells, TCell value);

// Writes `value` into each of `cells` that the stored level holds (a brush or eraser stroke's
// cells, in the order the pointer crossed them). Returns the cells written, those next to each
// other in a row or a column merged into one rectangle, for the repaint.
std::vector<TGridRect> PaintCells(TLevelGrid& level, const std::vector<TCellPos>& cells,
                                  TCell value);

// A stroke of a single-instance tile keeps the tile in one cell, the last the stroke crossed,
// and the cells it crossed on the way keep their values: the tile moves from `from` (where the
// stroke put it so far) to `to`. `covered` is what `from` held before the tile came there
// (EmptyCell where the tile stood before the stroke, as every other copy is emptied); it goes
// back into `from`, and becomes what `to` held. Returns the cells changed. Cells the stored
// level lacks are skipped.
std::vector<TGridRect> MoveTile(TLevelGrid& level, TCellPos from, TCellPos to, TCell value,
                                TCell& covered);

// Fill: the 4-connected region of cells holding the value of cell `start` gets `value`. The
// region stays inside the level's first `columns` columns and `rows` rows (its width and
// height): hidden cells are never read or written. Returns the smallest rectangle holding every
// changed cell, or nothing when no cell changed (`start` outside, or holding `value` already).
// `filled`, when given, receives the stretches of one column each that were filled, none
// overlapping another: exactly the changed cells.
std::optional<TGridRect> FloodFill(TLevelGrid& level, TCellPos start, TCell value, int columns,
                                   int rows, std::vector<TGridRect>* filled = nullptr);

}  // namespace lodeforge
