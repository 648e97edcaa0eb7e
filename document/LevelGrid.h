#pragma once

#include <vector>

#include "document/Palette.h"

namespace lodeforge {

// A grid of cells kept as a list of columns, each a list of cells from the top row down, so it
// is indexed [column][row]. The level and its undo snapshot have every column of one length;
// a copied block has the shape of what was copied.
class TLevelGrid {
  public:
    using TColumn = std::vector<TCell>;

    TLevelGrid() = default;
    TLevelGrid(int columns, int rows, TCell fill = EmptyCell)
        : FColumns(static_cast<std::size_t>(columns),
                   TColumn(static_cast<std::size_t>(rows), fill)) {}

    int ColumnCount() const { return static_cast<int>(FColumns.size()); }
    // The cell count of column 0; 0 when there are no columns.
    int StoredHeight() const {
        return FColumns.empty() ? 0 : static_cast<int>(FColumns.front().size());
    }
    int ColumnLength(int column) const { return static_cast<int>(FColumns[column].size()); }
    bool Contains(int column, int row) const {
        return column >= 0 && row >= 0 && column < ColumnCount() && row < ColumnLength(column);
    }

    TColumn& operator[](int column) { return FColumns[column]; }
    const TColumn& operator[](int column) const { return FColumns[column]; }

    std::vector<TColumn>& Columns() { return FColumns; }
    const std::vector<TColumn>& Columns() const { return FColumns; }

    friend bool operator==(const TLevelGrid&, const TLevelGrid&) = default;

  private:
    std::vector<TColumn> FColumns;
};

// Whether two grids have as many columns, each of the same length.
bool SameShape(const TLevelGrid& a, const TLevelGrid& b);
// Makes `to` a copy of `from`, reusing its storage where the shapes already agree.
void CopyGrid(const TLevelGrid& from, TLevelGrid& to);

// The side of a fresh level, in both directions.
inline constexpr int NewLevelSize = 40;

// Largest width or height the stored level may take, and the most cells it may hold. A change
// that would go past them is refused like a width of 0, so a number typed by mistake cannot make
// the editor allocate gigabytes.
inline constexpr int MaxStoredExtent = 65535;
inline constexpr long long MaxStoredCells = 16'777'216;

// Whether a width or height change is taken, and if not, why.
enum class TSizeRefusal {
    None,        // taken
    Ignored,     // 0 or less: ignored without a word
    PastExtent,  // past MaxStoredExtent columns or rows
    PastCells,   // the level would grow past MaxStoredCells cells
};
TSizeRefusal WidthRefusal(const TLevelGrid& level, int width);
TSizeRefusal HeightRefusal(const TLevelGrid& level, int height);

// Discards both grids and makes each a fresh level of NewLevelSize x NewLevelSize empty cells.
void ResetLevel(TLevelGrid& level, TLevelGrid& snapshot);

// The width change for a new width. Grows the level and the snapshot when the width goes past
// the stored width; narrowing only hides columns, keeping their cells. Returns false when the
// value is ignored (0 or less, or past the limits above: WidthRefusal): then nothing changes and
// the grid view keeps its column count. Returns true when the grid view should show `width`
// columns.
bool ChangeLevelWidth(TLevelGrid& level, TLevelGrid& snapshot, int width);

// The height change, with the same rules for rows.
bool ChangeLevelHeight(TLevelGrid& level, TLevelGrid& snapshot, int height);

}  // namespace lodeforge
