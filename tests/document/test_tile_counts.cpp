/*
 * Checks tile counts that are updated from changes against a slow count of the cells. Recount sets
 * the starting point, Apply adjusts it by the cells that differ between two grids, and Resize
 * adjusts it when the counted width and height move. The counted area may be larger than the
 * stored grid, and cells outside storage then count as empty.
 */
#include <gtest/gtest.h>

#include <random>

#include "GridMatchers.h"
#include "document/TileCounts.h"

namespace lodeforge {
namespace {

using testkit::GridOf;

// Counted the plain way: every cell of the area, a cell not stored as empty.
long long CountIn(const TLevelGrid& level, int columns, int rows, int position) {
    long long count = 0;
    for (int c = 0; c < columns; ++c) {
        for (int r = 0; r < rows; ++r) {
            // The random sizes reach 70 x 60 while only 60 x 50 cells are stored, so the lookup
            // needs this guard.
            const TCell cell = level.Contains(c, r) ? level[c][r] : EmptyCell;
            count += position < 0 ? IsEmptyCell(cell) : cell == position;
        }
    }
    return count;
}

void ExpectCounts(const TTileCounts& counts, const TLevelGrid& level, int columns, int rows) {
    for (int position = -1; position < PaletteSize; ++position) {
        EXPECT_EQ(counts.Count(position), CountIn(level, columns, rows, position))
            << "position " << position;
    }
}

TEST(TileCounts, CountsTheWidthAndHeightOnly) {
    const TLevelGrid level = GridOf({"bbc.", "m.bb", "cccc"});
    TTileCounts counts;
    // The counted cells are "bbc" and "m.b": 3 b, 1 c, 1 m and 1 empty, 6 in all.
    counts.Recount(level, 3, 2);  // the last column and row are hidden
    EXPECT_EQ(counts.Count(tile::WoodenCrate), 3);
    EXPECT_EQ(counts.Count(tile::SteelCrate), 1);
    EXPECT_EQ(counts.Count(tile::HeartCrate), 1);
    EXPECT_EQ(counts.Count(-1), 1);
}

// Kept up to date from changes and size changes, the counts equal a fresh count throughout.
TEST(TileCounts, FollowChangesAndSizesAsAFreshCountWould) {
    // The fixed seed gives the same number sequence on each run, so a failing step can be
    // repeated.
    std::mt19937 random(11);
    TLevelGrid level(60, 50);
    int columns = 40;
    int rows = 30;
    TTileCounts counts;
    counts.Recount(level, columns, rows);
    for (int step = 0; step < 300; ++step) {
        if (step % 10 == 9) {
            counts.Resize(level, columns = 1 + static_cast<int>(random() % 70),
                          rows = 1 + static_cast<int>(random() % 60));
        } else if (step % 10 == 4) {
            // The whole stored level to one tile: runs kept as one value on either side.
            const TLevelGrid before = level;
            // The remainder less 1 lies between -1 and 33: empty, or one of the 34 palette
            // positions.
            const auto tile = static_cast<TCell>(static_cast<int>(random() % 35) - 1);
            for (auto& column : level.Columns()) {
                std::fill(column.begin(), column.end(), tile);
            }
            counts.Apply(CellChanges(before, level, nullptr));
        } else {
            const TLevelGrid before = level;
            const int left = static_cast<int>(random() % 60);
            const int top = static_cast<int>(random() % 50);
            const TGridRect rect{left, top, std::min(59, left + static_cast<int>(random() % 8)),
                                 std::min(49, top + static_cast<int>(random() % 8))};
            for (int c = rect.Left; c <= rect.Right; ++c) {
                for (int r = rect.Top; r <= rect.Bottom; ++r) {
                    level[c][r] = static_cast<TCell>(static_cast<int>(random() % 35) - 1);
                }
            }
            // The comparison is limited to this rectangle, so it has to cover each edited cell;
            // the nullptr above compares the whole level.
            const std::vector<TGridRect> regions{rect};
            counts.Apply(CellChanges(before, level, &regions));
        }
        ExpectCounts(counts, level, columns, rows);
        // ExpectCounts records failures without stopping, so this ends the test at the first wrong
        // step.
        if (HasFailure()) {
            FAIL() << "after step " << step;
        }
    }
}

}  // namespace
}  // namespace lodeforge
