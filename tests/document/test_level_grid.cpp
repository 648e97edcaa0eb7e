/*
 * Checks how width and height changes act on two grids at once, a level and its undo snapshot.
 * Stored cells only grow here: a smaller size is accepted but leaves the columns and rows in
 * place, so their tiles return when the size goes up again. The fixture resets both grids to the
 * same empty 40 x 40 shape first, while the last two tests build their own grids, without columns
 * or with unequal shapes. Indexes are column first, then row.
 */
#include <gtest/gtest.h>

#include "GridMatchers.h"
#include "document/LevelGrid.h"

namespace lodeforge {
namespace {

using testkit::CountOf;
using testkit::IsRectangular;

class LevelGridTest : public ::testing::Test {
  protected:
    // The grids start as 3 x 3 and 7 x 1, filled with 5, so the reset has to replace unequal
    // shapes as well as old tiles.
    void SetUp() override { ResetLevel(level, snapshot); }
    TLevelGrid level{3, 3, 5};
    TLevelGrid snapshot{7, 1, 5};
};

TEST_F(LevelGridTest, ResetMakesTwoEmptyFortyByFortyGrids) {
    for (const TLevelGrid* grid : {&level, &snapshot}) {
        EXPECT_EQ(grid->ColumnCount(), 40);
        EXPECT_TRUE(IsRectangular(*grid));
        EXPECT_EQ(grid->StoredHeight(), 40);
        EXPECT_EQ(CountOf(*grid, EmptyCell), 1600);
    }
}

TEST_F(LevelGridTest, WideningAddsEmptyColumnsToBothGrids) {
    level[39][39] = 3;
    EXPECT_TRUE(ChangeLevelWidth(level, snapshot, 50));
    for (const TLevelGrid* grid : {&level, &snapshot}) {
        EXPECT_EQ(grid->ColumnCount(), 50);
        EXPECT_TRUE(IsRectangular(*grid));
        EXPECT_EQ(grid->StoredHeight(), 40);
    }
    EXPECT_EQ(level[39][39], 3);
    EXPECT_EQ(CountOf(level, EmptyCell), 50 * 40 - 1);
}

TEST_F(LevelGridTest, NarrowingHidesColumnsAndWideningShowsThemAgain) {
    ChangeLevelWidth(level, snapshot, 50);
    level[35][0] = 1;
    level[49][39] = 2;
    EXPECT_TRUE(ChangeLevelWidth(level, snapshot, 30));
    // True means that the size was accepted, not that storage shrank: the 50 columns remain, which
    // lets the tiles in columns 35 and 49 come back.
    EXPECT_EQ(level.ColumnCount(), 50);
    EXPECT_TRUE(ChangeLevelWidth(level, snapshot, 50));
    EXPECT_EQ(level[35][0], 1);
    EXPECT_EQ(level[49][39], 2);
}

TEST_F(LevelGridTest, NarrowingThenWideningPastTheStoredWidthAddsOnlyNewColumns) {
    level[35][5] = 4;
    ChangeLevelWidth(level, snapshot, 30);
    // Width 30 hides 10 of the 40 stored columns; width 45 shows them again and appends just 5 new
    // ones.
    ChangeLevelWidth(level, snapshot, 45);
    EXPECT_EQ(level.ColumnCount(), 45);
    EXPECT_EQ(level[35][5], 4);
    EXPECT_EQ(CountOf(level, EmptyCell), 45 * 40 - 1);
    EXPECT_TRUE(SameShape(level, snapshot));
}

TEST_F(LevelGridTest, HeighteningGrowsEveryColumnAndLaterColumnsGetTheNewHeight) {
    EXPECT_TRUE(ChangeLevelHeight(level, snapshot, 60));
    // Columns added now must take the stored height of 60, not the initial 40, or the grids would
    // stop being rectangular.
    EXPECT_TRUE(ChangeLevelWidth(level, snapshot, 45));
    for (const TLevelGrid* grid : {&level, &snapshot}) {
        EXPECT_EQ(grid->ColumnCount(), 45);
        EXPECT_TRUE(IsRectangular(*grid));
        EXPECT_EQ(grid->StoredHeight(), 60);
        EXPECT_EQ(CountOf(*grid, EmptyCell), 45 * 60);
    }
}

TEST_F(LevelGridTest, ShorteningHidesRowsWithTheirCells) {
    level[0][39] = 7;
    EXPECT_TRUE(ChangeLevelHeight(level, snapshot, 20));
    EXPECT_EQ(level.StoredHeight(), 40);
    EXPECT_EQ(level[0][39], 7);
}

TEST_F(LevelGridTest, IgnoredValuesChangeNothing) {
    const TLevelGrid before = level;
    for (int value : {0, -5, 65536, 1'000'000'000}) {
        EXPECT_FALSE(ChangeLevelWidth(level, snapshot, value)) << value;
        EXPECT_FALSE(ChangeLevelHeight(level, snapshot, value)) << value;
    }
    // One copy serves for both grids because the reset left them equal.
    EXPECT_EQ(level, before);
    EXPECT_EQ(snapshot, before);
}

TEST_F(LevelGridTest, GrowthPastTheCellLimitIsRefusedButTheLargestSidesAreTaken) {
    EXPECT_TRUE(ChangeLevelWidth(level, snapshot, MaxStoredExtent));
    EXPECT_EQ(level.ColumnCount(), MaxStoredExtent);
    // 65535 columns of 256 rows would pass 16,777,216 cells.
    EXPECT_FALSE(ChangeLevelHeight(level, snapshot, 257));
    EXPECT_EQ(level.StoredHeight(), 40);
    // 65535 x 256 is 16,776,960 cells, which still fits; a row more makes 16,842,495.
    EXPECT_TRUE(ChangeLevelHeight(level, snapshot, 256));
    EXPECT_EQ(level.StoredHeight(), 256);
}

TEST(LevelGridWithoutColumns, WidthGivesEmptyColumnsAndHeightThenFillsThem) {
    TLevelGrid level;
    TLevelGrid snapshot;
    // Without columns there is nowhere to keep the 30, so the columns added next have length 0
    // until another height change.
    EXPECT_TRUE(ChangeLevelHeight(level, snapshot, 30));
    EXPECT_EQ(level.ColumnCount(), 0);
    EXPECT_TRUE(ChangeLevelWidth(level, snapshot, 20));
    EXPECT_EQ(level.ColumnCount(), 20);
    EXPECT_EQ(level.StoredHeight(), 0);
    EXPECT_TRUE(ChangeLevelHeight(level, snapshot, 25));
    EXPECT_TRUE(IsRectangular(level));
    EXPECT_EQ(level.StoredHeight(), 25);
    EXPECT_TRUE(SameShape(level, snapshot));
}

TEST(LevelGridAfterLoad, GrowthOnlyAddsEmptyCellsToASnapshotOfAnotherShape) {
    // A loaded 3 x 2 level beside a 5 x 4 snapshot from before the load.
    TLevelGrid level(3, 2, 1);
    TLevelGrid snapshot(5, 4, 2);
    ChangeLevelWidth(level, snapshot, 6);
    ChangeLevelHeight(level, snapshot, 3);
    EXPECT_EQ(level.ColumnCount(), 6);
    EXPECT_TRUE(IsRectangular(level));
    EXPECT_EQ(level.StoredHeight(), 3);
    ASSERT_EQ(snapshot.ColumnCount(), 6);
    for (int column = 0; column < 5; ++column) {
        // Columns already taller than the requested 3 rows keep their 4, so the snapshot need not
        // be rectangular.
        EXPECT_EQ(snapshot.ColumnLength(column), 4);
        EXPECT_EQ(snapshot[column], TLevelGrid::TColumn(4, 2));
    }
    // The column added by the width change is as tall as the level was then, and grows with it.
    EXPECT_EQ(snapshot[5], TLevelGrid::TColumn(3, EmptyCell));
}

}  // namespace
}  // namespace lodeforge
