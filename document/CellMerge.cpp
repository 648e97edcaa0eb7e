#include "document/CellMerge.h"

#include <algorithm>

namespace lodeforge {

namespace {

// Marks the cells that have become conflicts, row * columns + column, made on the first one.
class TConflictMarks {
  public:
    TConflictMarks(int columns, int rows) : FColumns(columns), FRows(rows) {}

    bool IsMarked(int column, int row) const {
        return !FMarks.empty() &&
               FMarks[static_cast<std::size_t>(row) * static_cast<std::size_t>(FColumns) +
                      static_cast<std::size_t>(column)] != 0;
    }
    void Mark(int column, int row) {
        if (FMarks.empty()) {
            FMarks.assign(static_cast<std::size_t>(FColumns) * static_cast<std::size_t>(FRows), 0);
        }
        FMarks[static_cast<std::size_t>(row) * static_cast<std::size_t>(FColumns) +
               static_cast<std::size_t>(column)] = 1;
    }

  private:
    int FColumns;
    int FRows;
    std::vector<std::uint8_t> FMarks;
};

// A side's shown cells with each column's start and reach looked up once, for the reads of
// every cell row by row, across the columns.
class TColumnReader {
  public:
    TColumnReader(const TShownCells& cells, int columns) {
        FColumns.reserve(static_cast<std::size_t>(std::max(columns, 0)));
        for (int column = 0; column < columns; ++column) {
            const bool shown = column < cells.Columns && column < cells.Level.ColumnCount();
            FColumns.push_back(
                {shown ? cells.Level[column].data() : nullptr,
                 shown ? std::min(cells.Rows, cells.Level.ColumnLength(column)) : 0});
        }
    }
    TCell At(int column, int row) const {
        const TColumn& cells = FColumns[static_cast<std::size_t>(column)];
        return row < cells.Rows ? cells.Cells[row] : EmptyCell;
    }

  private:
    struct TColumn {
        const TCell* Cells;
        int Rows;
    };
    std::vector<TColumn> FColumns;
};

}  // namespace

TCellMerge MergeCells(const TShownCells& base, const TShownCells& ours, const TShownCells& theirs,
                      int columns, int rows, const std::vector<bool>* undecidedBase) {
    columns = std::max(columns, 0);
    rows = std::max(rows, 0);
    TCellMerge merge{TLevelGrid(columns, rows), {}};
    TConflictMarks marks(columns, rows);
    std::array<std::int64_t, PaletteSize> copies{};
    std::array<std::int64_t, PaletteSize> oursCopies{};
    std::array<std::int64_t, PaletteSize> theirsCopies{};
    const auto count = [](std::array<std::int64_t, PaletteSize>& counts, TCell cell) {
        if (!IsEmptyCell(cell)) {
            ++counts[TileIndex(cell)];
        }
    };
    for (int column = 0; column < columns; ++column) {
        TLevelGrid::TColumn& merged = merge.Level[column];
        for (int row = 0; row < rows; ++row) {
            const TCell b = base.At(column, row);
            const TCell o = ours.At(column, row);
            const TCell t = theirs.At(column, row);
            const bool undecided =
                undecidedBase != nullptr &&
                (*undecidedBase)[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) +
                                 static_cast<std::size_t>(column)];
            const std::optional<TCell> value =
                undecided ? (o == t ? std::optional(o) : std::nullopt) : MergeValue(b, o, t);
            merged[static_cast<std::size_t>(row)] = value.value_or(o);
            if (!value) {
                merge.Conflicts.push_back({column, row, b, o, t, false});
                marks.Mark(column, row);
            }
            count(copies, merged[static_cast<std::size_t>(row)]);
            count(oursCopies, o);
            count(theirsCopies, t);
        }
    }
    // A single-instance tile the merge leaves more often than either side holds it: each copy
    // where the sides differ becomes a conflict holding ours. (Copies both sides hold alike were
    // there before the merge and stay.) Ours may bring another such tile back into one of those
    // cells, so this runs until no copy is left undecided.
    for (bool changed = true; changed;) {
        changed = false;
        for (const int tile : SingleInstanceTiles) {
            const auto t = static_cast<std::size_t>(tile);
            if (copies[t] < 2 || copies[t] <= oursCopies[t] || copies[t] <= theirsCopies[t]) {
                continue;
            }
            for (int column = 0; column < columns; ++column) {
                TLevelGrid::TColumn& merged = merge.Level[column];
                for (int row = 0; row < rows; ++row) {
                    const TCell o = ours.At(column, row);
                    if (merged[static_cast<std::size_t>(row)] != tile ||
                        o == theirs.At(column, row) || marks.IsMarked(column, row)) {
                        continue;
                    }
                    merge.Conflicts.push_back(
                        {column, row, base.At(column, row), o, theirs.At(column, row), true});
                    marks.Mark(column, row);
                    if (o != tile) {
                        --copies[t];
                        count(copies, o);
                        merged[static_cast<std::size_t>(row)] = o;
                        changed = true;
                    }
                }
            }
        }
    }
    // Changes outside the merged extent, which the merged level cannot hold.
    const int allColumns = std::max({base.Columns, ours.Columns, theirs.Columns, columns});
    const int allRows = std::max({base.Rows, ours.Rows, theirs.Rows, rows});
    const auto lost = [](TCell was, TCell is) { return is != was && !IsEmptyCell(is); };
    for (int column = 0; column < allColumns; ++column) {
        for (int row = column < columns ? rows : 0; row < allRows; ++row) {
            const TCell b = base.At(column, row);
            const TCell o = ours.At(column, row);
            const TCell t = theirs.At(column, row);
            if (lost(b, o) || lost(b, t)) {
                merge.Conflicts.push_back({column, row, b, o, t, false, true});
            }
        }
    }
    std::sort(merge.Conflicts.begin(), merge.Conflicts.end(),
              [](const TCellConflict& a, const TCellConflict& b) {
                  return a.Row != b.Row ? a.Row < b.Row : a.Column < b.Column;
              });
    return merge;
}

TCellChanges CompareCells(const TShownCells& shownBefore, const TShownCells& shownAfter,
                          const std::function<void(const TChangedBlock&)>& block) {
    const int columns = std::max(std::max(shownBefore.Columns, shownAfter.Columns), 0);
    const int rows = std::max(std::max(shownBefore.Rows, shownAfter.Rows), 0);
    const TColumnReader before(shownBefore, columns);
    const TColumnReader after(shownAfter, columns);
    // Whether `row`'s run of cells changed from `was` to `is` that holds `left` spans exactly
    // `left` to `right`.
    const auto runIs = [&](int row, int left, int right, TCell was, TCell is) {
        const auto same = [&](int column) {
            return before.At(column, row) == was && after.At(column, row) == is;
        };
        if ((left > 0 && same(left - 1)) || (right + 1 < columns && same(right + 1))) {
            return false;
        }
        for (int column = left; column <= right; ++column) {
            if (!same(column)) {
                return false;
            }
        }
        return true;
    };
    TCellChanges changes;
    changes.Left = columns;
    changes.Top = rows;
    // A block is handed on at its top row, its bottom found by reading down its columns: every
    // cell is read so once, and a run that continues the block of the row above is passed over.
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns;) {
            const TCell was = before.At(column, row);
            const TCell is = after.At(column, row);
            if (was == is) {
                ++column;
                continue;
            }
            const int left = column;
            while (column + 1 < columns && before.At(column + 1, row) == was &&
                   after.At(column + 1, row) == is) {
                ++column;
            }
            const int right = column++;
            changes.ChangedCells += right - left + 1;
            if (!IsEmptyCell(was)) {
                changes.Removed[TileIndex(was)] += right - left + 1;
            }
            if (!IsEmptyCell(is)) {
                changes.Added[TileIndex(is)] += right - left + 1;
            }
            changes.Left = std::min(changes.Left, left);
            changes.Right = std::max(changes.Right, right);
            changes.Top = std::min(changes.Top, row);
            changes.Bottom = std::max(changes.Bottom, row);
            if (row > 0 && runIs(row - 1, left, right, was, is)) {
                continue;
            }
            int bottom = row;
            while (bottom + 1 < rows && runIs(bottom + 1, left, right, was, is)) {
                ++bottom;
            }
            block({left, row, right, bottom, was, is});
        }
    }
    return changes;
}

TCellChanges CompareCells(const TShownCells& before, const TShownCells& after) {
    std::vector<TChangedBlock> blocks;
    TCellChanges changes =
        CompareCells(before, after, [&](const TChangedBlock& found) { blocks.push_back(found); });
    changes.Blocks = std::move(blocks);
    return changes;
}

}  // namespace lodeforge
