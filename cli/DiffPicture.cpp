/*
 * Compares two levels cell by cell over one area and draws the result as rows of RGB pixels.
 * ReviewArea picks the area, the constructor marks its cells in FChange as unchanged, changed or
 * emptied, and DrawRows lays outlines and faded tiles over the later level by those marks. Both
 * pictures are built with the same area and scale, so a pixel row number means the same place in
 * either.
 */
#include "DiffPicture.h"

#include <algorithm>
#include <cstring>

namespace lodeforge {

namespace {

// Unchanged has to stay 0: DrawRows skips a row of cells by testing its marks against a literal 0.
enum : std::uint8_t { Unchanged = 0, Changed = 1, Emptied = 2 };

// The outline of a changed cell, and what a removed tile is faded towards.
constexpr std::uint8_t Outline[3] = {255, 0, 255};
// A removed tile keeps this many 256ths of its brightness.
constexpr int FadedShare = 90;

}  // namespace

TCellArea ReviewArea(const TShownCells& before, const TShownCells& after,
                     const TCellChanges& changes, bool crop, int margin) {
    const int columns = std::max(before.Columns, after.Columns);
    const int rows = std::max(before.Rows, after.Rows);
    if (!crop || changes.ChangedCells == 0) {
        return {0, 0, columns, rows};
    }
    int left = changes.Left;
    int top = changes.Top;
    int right = changes.Right;
    int bottom = changes.Bottom;
    // The bounds are inclusive, hence columns - 1 here and the + 1 in the size. With 20 columns, a
    // margin of 2 and changes in columns 1 to 5, left is 0, right is 7 and the area is 8 columns
    // wide.
    left = std::max(left - margin, 0);
    top = std::max(top - margin, 0);
    right = std::min(right + margin, columns - 1);
    bottom = std::min(bottom + margin, rows - 1);
    return {left, top, right - left + 1, bottom - top + 1};
}

TDiffPicture::TDiffPicture(const TShownCells& before, int beforeTerrain, const TShownCells& after,
                           int afterTerrain, const TCellArea& area, TCellScale scale)
    : FArea(area),
      FScale(scale),
      FBefore(before.Level, area.Columns, area.Rows, beforeTerrain, scale, area.Left, area.Top),
      FAfter(after.Level, area.Columns, area.Rows, afterTerrain, scale, area.Left, area.Top),
      FChange(static_cast<std::size_t>(area.Columns) * static_cast<std::size_t>(area.Rows),
              Unchanged) {
    for (int row = 0; row < area.Rows; ++row) {
        for (int column = 0; column < area.Columns; ++column) {
            const TCell was = before.At(area.Left + column, area.Top + row);
            const TCell is = after.At(area.Left + column, area.Top + row);
            if (was != is) {
                // Marks are indexed from the area's corner, while At takes the level's own columns
                // and rows.
                FChange[static_cast<std::size_t>(row) * static_cast<std::size_t>(area.Columns) +
                        static_cast<std::size_t>(column)] = IsEmptyCell(is) ? Emptied : Changed;
            }
        }
    }
}

void TDiffPicture::DrawRows(int first, int count, std::uint8_t* rows, std::size_t stride) const {
    FAfter.DrawRows(first, count, rows, stride);
    const int cellPixels = FScale.Pixels();
    const std::size_t rowBytes = std::size_t{3} * static_cast<std::size_t>(Width());
    std::vector<std::uint8_t> before;
    // A border a pixel wide, two from 8 pixels on; a cell too small for one is tinted whole.
    const int border = cellPixels >= 8 ? 2 : cellPixels >= 4 ? 1 : 0;
    for (int y = first; y < first + count; ++y) {
        const int row = y / cellPixels;
        const int inCell = y % cellPixels;
        const std::uint8_t* change = FChange.data() + static_cast<std::size_t>(row) *
                                                          static_cast<std::size_t>(FArea.Columns);
        if (std::all_of(change, change + FArea.Columns, [](std::uint8_t c) { return c == 0; })) {
            continue;
        }
        // `stride` may be larger than a row's pixels, so each row's start is counted from it and
        // the bytes between rows stay untouched.
        std::uint8_t* target = rows + stride * static_cast<std::size_t>(y - first);
        if (std::find(change, change + FArea.Columns, Emptied) != change + FArea.Columns) {
            before.resize(rowBytes);
            FBefore.DrawRows(y, 1, before.data(), rowBytes);
        }
        // At 12 pixels a cell the border is 2, so pixel rows 0, 1, 10 and 11 of a cell are painted
        // across its whole width.
        const bool edgeRow = border == 0 || inCell < border || inCell >= cellPixels - border;
        for (int column = 0; column < FArea.Columns; ++column) {
            if (change[column] == Unchanged) {
                continue;
            }
            std::uint8_t* cell = target + std::size_t{3} * static_cast<std::size_t>(column) *
                                              static_cast<std::size_t>(cellPixels);
            if (change[column] == Emptied) {
                const std::uint8_t* was = before.data() + (cell - target);
                for (int i = 0; i < 3 * cellPixels; ++i) {
                    // Fades towards black: 200 becomes 200 * 90 / 256 = 70. This comes before the
                    // outline, which would otherwise be overwritten.
                    cell[i] = static_cast<std::uint8_t>(was[i] * FadedShare / 256);
                }
            }
            for (int x = 0; x < cellPixels; ++x) {
                if (!edgeRow && x >= border && x < cellPixels - border) {
                    continue;
                }
                std::uint8_t* pixel = cell + std::size_t{3} * static_cast<std::size_t>(x);
                for (int c = 0; c < 3; ++c) {
                    // The sum is made as int, so it cannot wrap: a red of 100 becomes (100 + 255)
                    // / 2 = 177.
                    pixel[c] = border == 0 ? static_cast<std::uint8_t>((pixel[c] + Outline[c]) / 2)
                                           : Outline[c];
                }
            }
        }
    }
}

}  // namespace lodeforge
