#pragma once

#include <array>

#include "document/ChangeHistory.h"
#include "document/LevelGrid.h"

namespace lodeforge {

// How many cells of the level's width and height hold each palette position, and how many are
// empty. Counted once, then kept up to date from each change's cells and each change of the
// width or height, so an edit costs what it changed rather than a count of the whole level.
class TTileCounts {
  public:
    // Counts every cell of the first `columns` x `rows` cells of the level.
    void Recount(const TLevelGrid& level, int columns, int rows);
    // After the cells of `change` changed: each of its cells inside the counted area moves
    // from its before value's count to its after value's.
    void Apply(const THistoryEntry& change);
    // After the counted area became `columns` x `rows` (the level's cells unchanged): the cells
    // it gained are counted, the cells it lost no longer.
    void Resize(const TLevelGrid& level, int columns, int rows);

    // Cells holding palette position `position`; -1 for empty cells.
    long long Count(int position) const { return FCounts[Slot(position)]; }
    int Columns() const { return FColumns; }
    int Rows() const { return FRows; }

  private:
    static std::size_t Slot(int value) {
        return value < 0 ? 0 : static_cast<std::size_t>(value) + 1;
    }
    // Adds `sign` for every cell of columns [left, right) and rows [top, bottom); a cell the
    // level does not store counts as empty.
    void CountArea(const TLevelGrid& level, int left, int right, int top, int bottom, int sign);

    std::array<long long, PaletteSize + 1> FCounts{};
    int FColumns = 0;
    int FRows = 0;
};

}  // namespace lodeforge
