#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "document/LevelGrid.h"
#include "document/Palette.h"

namespace lodeforge {

// A level's cells as far as they are shown: the grid and the width and height it is shown at.
// A cell outside that extent, or outside the grid, counts as empty.
struct TShownCells {
    const TLevelGrid& Level;
    int Columns = 0;
    int Rows = 0;

    TCell At(int column, int row) const {
        return column < Columns && row < Rows && Level.Contains(column, row) ? Level[column][row]
                                                                             : EmptyCell;
    }
};

// A three-way merge of one value: a change on one side only takes that side, the same change on
// both takes it, and different changes on both are a conflict (no value).
template <typename T>
std::optional<T> MergeValue(const T& base, const T& ours, const T& theirs) {
    if (ours == theirs || theirs == base) {
        return ours;
    }
    if (ours == base) {
        return theirs;
    }
    return std::nullopt;
}

// A cell the merge could not decide: changed differently on both sides, or holding a copy of a
// single-instance tile that the merge would have left twice in the level.
struct TCellConflict {
    int Column = 0;
    int Row = 0;
    TCell Base = EmptyCell;
    TCell Ours = EmptyCell;
    TCell Theirs = EmptyCell;
    bool SingleInstance = false;  // a copy of a single-instance tile, not a differing change
    bool Outside = false;  // a change to a cell the merged level's width or height leaves out

    friend bool operator==(const TCellConflict&, const TCellConflict&) = default;
};

struct TCellMerge {
    // Columns x Rows cells: the merged value of each cell, and ours at each conflict.
    TLevelGrid Level;
    std::vector<TCellConflict> Conflicts;  // in reading order, row by row
};

// Merges the cells of the three levels cell by cell over `columns` x `rows` cells (the merged
// level's extent), by MergeValue. A single-instance tile the merged cells would hold more than
// once, and more often than either side holds it, makes each copy where the sides differ a
// conflict taking ours, so that the merge never adds a second copy of one. A tile either side
// put into a cell outside that extent (the other side narrowed or shortened the level) would be
// lost: it is a conflict too, outside the merged level.
// `undecidedBase`, when given, marks (row * columns + column) the cells whose base a merge of
// merge bases left undecided: there a value is taken only when both sides agree.
TCellMerge MergeCells(const TShownCells& base, const TShownCells& ours, const TShownCells& theirs,
                      int columns, int rows, const std::vector<bool>* undecidedBase = nullptr);

// A rectangle of changed cells that all changed from one value to one other.
struct TChangedBlock {
    int Left = 0;
    int Top = 0;
    int Right = 0;  // inclusive
    int Bottom = 0;
    TCell Was = EmptyCell;
    TCell Is = EmptyCell;

    friend bool operator==(const TChangedBlock&, const TChangedBlock&) = default;
};

struct TCellChanges {
    std::vector<TChangedBlock> Blocks;  // by their top row, then their left column
    std::int64_t ChangedCells = 0;
    // Per palette position, how many cells gained and lost a tile of that kind.
    std::array<std::int64_t, PaletteSize> Added{};
    std::array<std::int64_t, PaletteSize> Removed{};
    // The smallest rectangle holding every changed cell; meaningful when ChangedCells > 0.
    int Left = 0;
    int Top = 0;
    int Right = -1;  // inclusive
    int Bottom = -1;
};

// The cells that differ between `before` and `after` over the larger of their extents, grouped
// into rectangles: a row's run of cells with the same change, and the runs of the rows below it
// that span the same columns with the same change.
TCellChanges CompareCells(const TShownCells& before, const TShownCells& after);

// The same, each rectangle handed to `block` as soon as it is known, in the same order, instead
// of being kept: the memory it takes does not grow with the changes (Blocks stays empty).
TCellChanges CompareCells(const TShownCells& before, const TShownCells& after,
                          const std::function<void(const TChangedBlock&)>& block);

}  // namespace lodeforge
