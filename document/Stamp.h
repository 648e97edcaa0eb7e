#pragma once

#include <optional>
#include <vector>

#include "common/GridRect.h"
#include "document/LevelGrid.h"

namespace lodeforge {

// The Stamp tool paints a copied block wherever the pointer goes: each copy with its top-left
// cell at a cell of the stroke.

// A block ready to be stamped: its cells, and each single-instance tile it holds.
struct TStampBlock {
    TLevelGrid Cells;
    int Columns = 0;
    int Rows = 0;
    // The single-instance tiles the block holds, each once, in the order first met going
    // column by column.
    std::vector<TCell> Singles;
};

TStampBlock StampOf(const TLevelGrid& block);

// What a stroke of stamps has done with the block's single-instance tiles so far: for each of
// TStampBlock::Singles, whether its copies elsewhere in the stored level are emptied already,
// and where the stroke's last copy of it stands.
struct TStampStroke {
    struct TSingle {
        bool Swept = false;
        std::optional<TCellPos> Placed;
    };
    std::vector<TSingle> Singles;
};

TStampStroke StampStrokeOf(const TStampBlock& stamp);

// The cells a stamp with its top-left cell at `at` covers within the level's first `columns`
// columns and `rows` rows and the stored extent; nothing when it covers none.
std::optional<TGridRect> StampArea(const TLevelGrid& level, const TStampBlock& stamp, TCellPos at,
                                   int columns, int rows);

// Whether StampBlock would change any cell.
bool StampChangesCells(const TLevelGrid& level, const TStampBlock& stamp, TCellPos at, int columns,
                       int rows, const TStampStroke& stroke);

// What a stamp changed, for the repaint and the history.
struct TStamping {
    TGridRect Written;  // the block's cells written, within the level
    // Copies of a single-instance tile emptied outside Written, one rectangle a cell: by the
    // stroke's first copy of the tile, every other copy in the stored level (column then row
    // order); by a later one, the cell of the copy before.
    std::vector<TGridRect> Emptied;
};

// Writes the block with its top-left cell at `at`, cut off at the level's first `columns`
// columns and `rows` rows (the width and height: hidden cells are never written). The block's
// empty cells overwrite, as a paste does. A single-instance tile of the block keeps its rule: it
// lands in the first cell holding it (column by column) of the part written, other cells of the
// block holding it write empty, and the copy it had elsewhere is emptied: at its first landing
// in the stroke every other copy in the stored level, hidden cells included; later the stroke's
// copy before, so the last copy stamped stays. A stamp that cuts the tile off leaves its copy
// where it was. Nothing when the block covers no cell of the level. The caller takes the undo
// snapshot first.
std::optional<TStamping> StampBlock(TLevelGrid& level, const TStampBlock& stamp, TCellPos at,
                                    int columns, int rows, TStampStroke& stroke);

}  // namespace lodeforge
