/*
 * Checks the functions that change a level's cells: placing a tile in a selection, clearing,
 * filling, painting along a stroke, moving a tile and flood filling, with the line walk and the
 * tests for whether a change would happen. Small levels are drawn as strings, edited, and compared
 * whole with a second drawing, so a stray write shows up as well as a missing one. Many checks
 * also compare what the function reports, such as emptied cells or changed rectangles. Every test
 * builds or copies its own grid, so they share no changing state and can run in any order.
 */
#include <gtest/gtest.h>

#include <random>

#include "GridMatchers.h"
#include "common/CellLine.h"
#include "document/CellEditing.h"

namespace lodeforge {
namespace {

using testkit::GridOf;

// Letters stand for palette positions: 'a' + p. 'm' is 12 (Heart Crate, single instance),
// 'b' is 1 (Wooden Crate).
struct PlacementCase {
    // Also used as the test's name in the suite, so it must be unique in its table and hold only
    // letters, digits and underscores.
    const char* name;
    TLevelGrid before;
    // Left, top, right and bottom, with both ends included: {1, 1, 3, 2} is three columns by two
    // rows.
    TGridRect selection;
    // A palette position, or -1 when nothing is chosen, which empties the selection.
    int position;
    TLevelGrid after;
    bool singleInstance;
    // Cells where a copy of the single-instance tile was found, column by column and from the top
    // down. Other tiles overwritten by the placement are not listed.
    std::vector<TCellPos> emptied;
};

// gtest finds this by argument-dependent lookup and prints the name for a failing case instead of
// the object's bytes.
void PrintTo(const PlacementCase& c, std::ostream* out) {
    *out << c.name;
}

class PlaceTileTable : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(PlaceTileTable, ChangesExactlyTheExpectedCells) {
    const PlacementCase& c = GetParam();
    // The parameter is const and belongs to the suite, so the edit is made on a copy.
    TLevelGrid level = c.before;
    const TPlacement placement = PlaceTile(level, c.selection, c.position);
    EXPECT_EQ(level, c.after);
    EXPECT_EQ(placement.SingleInstance, c.singleInstance);
    EXPECT_EQ(placement.Emptied, c.emptied);
    // Placed is compared only for single-instance tiles, which go to the top-left cell of the
    // selection whatever its size.
    if (c.singleInstance) {
        EXPECT_EQ(placement.Placed, (TCellPos{c.selection.Left, c.selection.Top}));
    }
}

// Copies are emptied before the tile is placed, so putting it on its own cell leaves the grid as
// it was but still reports that cell in Emptied. In the second case the crates at (0, 0), (0, 2)
// and (3, 0) go, although the selection covers only columns and rows 1 to 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlaceTileTable,
    ::testing::Values(PlacementCase{"SingleInstanceInA3x2SelectionLandsTopLeftOnly",
                                    GridOf({"bbbb", "bbbb", "bbbb"}),
                                    {1, 1, 3, 2},
                                    tile::HeartCrate,
                                    GridOf({"bbbb", "bmbb", "bbbb"}),
                                    true,
                                    {}},
                      PlacementCase{"SingleInstanceRemovesEveryCopyEvenOutsideTheSelection",
                                    GridOf({"m..m", "....", "m.b."}),
                                    {1, 1, 2, 2},
                                    tile::HeartCrate,
                                    GridOf({"....", ".m..", "..b."}),
                                    true,
                                    {{0, 0}, {0, 2}, {3, 0}}},
                      PlacementCase{"SingleInstanceOnItsOwnCellChangesNothing",
                                    GridOf({"m.", ".."}),
                                    {0, 0, 0, 0},
                                    tile::HeartCrate,
                                    GridOf({"m.", ".."}),
                                    true,
                                    {{0, 0}}},
                      PlacementCase{"OrdinaryTileFillsOverSingleInstanceTiles",
                                    GridOf({"mn.", "..."}),
                                    {0, 0, 1, 1},
                                    1,
                                    GridOf({"bb.", "bb."}),
                                    false,
                                    {}},
                      PlacementCase{"NothingChosenEmptiesTheSelection",
                                    GridOf({"bbb", "bbb"}),
                                    {1, 0, 2, 0},
                                    -1,
                                    GridOf({"b..", "bbb"}),
                                    false,
                                    {}},
                      PlacementCase{"StartingPositionAndDoorAreNotSingleInstance",
                                    GridOf({"u.", ".."}),
                                    {0, 0, 1, 1},
                                    20,
                                    GridOf({"uu", "uu"}),
                                    false,
                                    {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PlaceTile, SingleInstanceReachesHiddenCellsBeyondTheVisibleLevel) {
    // The stored level is 50 wide; a copy sits in column 45, hidden after narrowing.
    TLevelGrid level(50, 40);
    // Grids are indexed by column, then row, so this is the last row of column 45.
    level[45][39] = tile::Enemy1;
    level[2][2] = tile::Enemy1;
    const TPlacement placement = PlaceTile(level, {0, 0, 0, 0}, tile::Enemy1);
    EXPECT_EQ(level[45][39], EmptyCell);
    EXPECT_EQ(level[2][2], EmptyCell);
    EXPECT_EQ(level[0][0], tile::Enemy1);
    EXPECT_EQ(placement.Emptied.size(), 2u);
}

// The search looks at 64 cells at a time and 1,024 at most before emptying what it found:
// columns of lengths around those steps, with copies from none to every cell, the level's
// columns of different lengths, each compared with a plain look at every cell.
TEST(PlaceTile, SingleInstanceFindsEveryCopyWhateverTheColumnsLengthsAndCopies) {
    // A fixed seed gives the same levels on each run, so a failure can be repeated.
    std::mt19937 random(17);
    // The 0 gives a column without cells; the others fall on, just below and just above the
    // search's steps, or span several of them.
    const std::vector<int> lengths{0, 1, 5, 63, 64, 65, 127, 128, 1000, 1023, 1024, 1025, 2100};
    // 1 makes every cell a copy, while 1000000 leaves hardly any.
    for (const int inEvery : {1, 2, 7, 43, 1000000}) {
        TLevelGrid level;
        for (const int length : lengths) {
            TLevelGrid::TColumn column(static_cast<std::size_t>(length));
            for (TCell& cell : column) {
                // Ranges from -1 to PaletteSize - 1. A crate drawn here by chance is turned into
                // an empty cell below, so that inEvery alone decides how many copies there are.
                const auto other = static_cast<TCell>(random() % (PaletteSize + 1)) - 1;
                cell = random() % static_cast<unsigned>(inEvery) == 0 ? TCell{tile::HeartCrate}
                       : other == tile::HeartCrate                    ? EmptyCell
                                                                      : other;
            }
            level.Columns().push_back(std::move(column));
        }
        TLevelGrid expected = level;
        std::vector<TCellPos> emptied;
        // Walks columns first and rows within them, because Emptied is compared in order as well
        // as in content.
        for (int column = 0; column < expected.ColumnCount(); ++column) {
            for (int row = 0; row < expected.ColumnLength(column); ++row) {
                if (expected[column][row] == tile::HeartCrate) {
                    expected[column][row] = EmptyCell;
                    emptied.push_back({column, row});
                }
            }
        }
        // Column 4 is 64 cells long, so row 3 exists. The new crate goes in after the search, so
        // this cell is in emptied only if it held a copy before.
        expected[4][3] = tile::HeartCrate;
        const TPlacement placement = PlaceTile(level, {4, 3, 4, 3}, tile::HeartCrate);
        EXPECT_EQ(level, expected) << "one copy in every " << inEvery;
        EXPECT_EQ(placement.Emptied, emptied) << "one copy in every " << inEvery;
    }
}

TEST(ClearCells, EmptiesTheSelectionOnly) {
    TLevelGrid level = GridOf({"bbb", "bbb", "bbb"});
    // Both ends are included, so this clears columns 1 and 2 in rows 0 and 1, four cells.
    ClearCells(level, {1, 0, 2, 1});
    EXPECT_EQ(level, GridOf({"b..", "b..", "bbb"}));
    ClearCells(level, {1, 0, 2, 1});  // already empty: still fine
    EXPECT_EQ(level, GridOf({"b..", "b..", "bbb"}));
}

TEST(FillCells, NeverWritesOutsideTheStoredExtent) {
    TLevelGrid level(3, 3);
    // The rectangle runs to column and row 10 but is cut off at 2, the last stored one; value 4 is
    // drawn as 'e'.
    FillCells(level, {1, 1, 10, 10}, 4);
    EXPECT_EQ(level, GridOf({"...", ".ee", ".ee"}));
}

// ---- The painting tools' rules ----

std::vector<TCellPos> LineCells(TCellPos from, TCellPos to) {
    std::vector<TCellPos> cells;
    // Cells are kept in the order visited, so the tests below check the direction of the walk too.
    ForEachCellOnLine(from.Column, from.Row, to.Column, to.Row, [&](int column, int row) {
        cells.push_back({column, row});
    });
    return cells;
}

TEST(ForEachCellOnLine, VisitsEveryCellFromOneEndToTheOtherWithoutGaps) {
    // From (0, 0) to (5, 1) the exact row is 0.4 at column 2 and 0.6 at column 3, so the line
    // steps down between them. Walked from the other end it covers the same cells in reverse
    // order.
    const struct {
        TCellPos from, to;
        std::vector<TCellPos> cells;
    } cases[] = {
        {{3, 3}, {3, 3}, {{3, 3}}},
        {{0, 0}, {3, 0}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
        {{2, 4}, {2, 1}, {{2, 4}, {2, 3}, {2, 2}, {2, 1}}},
        {{0, 0}, {2, 2}, {{0, 0}, {1, 1}, {2, 2}}},
        {{0, 0}, {5, 1}, {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}, {5, 1}}},
        {{5, 1}, {0, 0}, {{5, 1}, {4, 1}, {3, 1}, {2, 0}, {1, 0}, {0, 0}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LineCells(c.from, c.to), c.cells)
            << c.from.Column << "," << c.from.Row << " to " << c.to.Column << "," << c.to.Row;
    }
    // However far apart the ends, each cell touches the one before.
    const std::vector<TCellPos> long_line = LineCells({-5, 7}, {993, 400});
    // The longer side sets the count: 993 - (-5) = 998 steps, and one more for the starting cell.
    ASSERT_EQ(long_line.size(), 999u);
    for (std::size_t i = 1; i < long_line.size(); ++i) {
        EXPECT_LE(std::abs(long_line[i].Column - long_line[i - 1].Column), 1);
        EXPECT_LE(std::abs(long_line[i].Row - long_line[i - 1].Row), 1);
    }
    EXPECT_EQ(long_line.back(), (TCellPos{993, 400}));
}

TEST(PlacementChangesCells, TellsWhetherPlaceTileWouldChangeACell) {
    // The stored extent is 4 x 3 with the only crate at (3, 1). Placing it over {2, 1, 3, 1}
    // counts as a change, because it would move from (3, 1) to the top-left cell (2, 1).
    const TLevelGrid level = GridOf({"bbb.", "bbbm", "...."});
    const struct {
        TGridRect rect;
        int position;
        bool changes;
    } cases[] = {
        {{0, 0, 2, 1}, 1, false},
        {{0, 0, 3, 1}, 1, true},
        {{2, 2, 9, 9}, -1, false},                // cut off at the stored extent
        {{3, 1, 3, 2}, tile::HeartCrate, false},  // the only copy, in the top-left cell
        {{2, 1, 3, 1}, tile::HeartCrate, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PlacementChangesCells(level, c.rect, c.position), c.changes)
            << c.rect.Left << "," << c.rect.Top << " " << c.position;
    }
    TLevelGrid twoCopies = level;
    twoCopies[0][2] = tile::HeartCrate;
    // The target already holds the crate, but placing it would empty the second copy at (0, 2), so
    // the level would still change.
    EXPECT_TRUE(PlacementChangesCells(twoCopies, {3, 1, 3, 1}, tile::HeartCrate));
    // Cell (7, 7) lies outside the stored extent and does not count as different; the other two
    // hold 1 already.
    EXPECT_FALSE(AnyCellDiffers(level, {{0, 0}, {2, 1}, {7, 7}}, 1));
    EXPECT_TRUE(AnyCellDiffers(level, {{0, 0}, {3, 0}}, 1));
}

TEST(PaintCells, WritesEachStoredCellAndMergesNeighboursIntoRuns) {
    TLevelGrid level(5, 3);
    // A run is a straight strip of neighbours: (0, 0) and (1, 0) join across, (2, 1) and (2, 2)
    // join downwards, and (3, 2) starts its own since it would bend the strip. The cell (9, 9) is
    // not stored, so it is neither written nor reported.
    const std::vector<TGridRect> runs =
        PaintCells(level, {{0, 0}, {1, 0}, {2, 1}, {2, 2}, {3, 2}, {9, 9}}, 1);
    EXPECT_EQ(level, GridOf({"bb...", "..b..", "..bb."}));
    EXPECT_EQ(runs, (std::vector<TGridRect>{{0, 0, 1, 0}, {2, 1, 2, 2}, {3, 2, 3, 2}}));
}

TEST(MoveTile, GivesTheCellItLeavesBackWhatItHeldAndKeepsWhatTheNewOneHeld) {
    TLevelGrid level = GridOf({"m.b", "..."});
    TCell covered = EmptyCell;  // the tile stood there before the stroke
    // covered goes in as what lies under the tile and comes out as what the new cell held. Here
    // (0, 0) gets the empty value back and covered becomes 1 from (2, 0), so the same variable
    // must be passed on through the whole stroke.
    EXPECT_EQ(MoveTile(level, {0, 0}, {2, 0}, tile::HeartCrate, covered),
              (std::vector<TGridRect>{{0, 0, 0, 0}, {2, 0, 2, 0}}));
    EXPECT_EQ(level, GridOf({"..m", "..."}));
    EXPECT_EQ(covered, TCell{1});
    EXPECT_EQ(MoveTile(level, {2, 0}, {1, 1}, tile::HeartCrate, covered).size(), 2u);
    EXPECT_EQ(level, GridOf({"..b", ".m."}));  // the crate it crossed is back
    EXPECT_EQ(covered, EmptyCell);
    // A move onto its own cell reports no rectangles and leaves the level unchanged.
    EXPECT_TRUE(MoveTile(level, {1, 1}, {1, 1}, tile::HeartCrate, covered).empty());
    EXPECT_EQ(level, GridOf({"..b", ".m."}));
}

struct FloodCase {
    const char* name;
    TLevelGrid before;
    TCellPos start;
    // The shown extent, which may be smaller than the stored grid; the fill must stay inside it.
    int columns;
    int rows;
    TLevelGrid after;
    // The smallest rectangle round the filled cells, or nullopt when no cell changed.
    std::optional<TGridRect> changed;
};

void PrintTo(const FloodCase& c, std::ostream* out) {
    *out << c.name;
}

class FloodFillTable : public ::testing::TestWithParam<FloodCase> {};

TEST_P(FloodFillTable, FillsTheRegionOfTheClickedValue) {
    const FloodCase& c = GetParam();
    TLevelGrid level = c.before;
    // The fill value is 4 in all the cases, drawn as 'e' in the expected grids.
    EXPECT_EQ(FloodFill(level, c.start, 4, c.columns, c.rows), c.changed);
    EXPECT_EQ(level, c.after);
}

// The changed rectangle can hold cells the fill went round: the winding case reports {0, 0, 4, 4}
// although the walls inside it keep their 'b'. In the hidden case 3 x 2 of the 4 x 3 stored cells
// are shown, so column 3 and row 2 stay empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, FloodFillTable,
    ::testing::Values(FloodCase{"FourConnectedOnlyDiagonalNeighboursStayOut",
                                GridOf({"b...", ".b..", "..bb", "b..."}),
                                {1, 1},
                                4,
                                4,
                                GridOf({"b...", ".e..", "..bb", "b..."}),
                                TGridRect{1, 1, 1, 1}},
                      FloodCase{"EmptyRegionAroundObstacles",
                                GridOf({"..b.", "bbb.", "...b"}),
                                {0, 0},
                                4,
                                3,
                                GridOf({"eeb.", "bbb.", "...b"}),
                                TGridRect{0, 0, 1, 0}},
                      FloodCase{"WindsThroughColumnsBothWays",
                                GridOf({"....b", ".bb.b", ".b..b", ".bbbb", "....."}),
                                {2, 2},
                                5,
                                5,
                                GridOf({"eeeeb", "ebbeb", "ebeeb", "ebbbb", "eeeee"}),
                                TGridRect{0, 0, 4, 4}},
                      FloodCase{"HiddenColumnsAndRowsAreNeverTouched",
                                GridOf({"....", "....", "...."}),
                                {0, 0},
                                3,
                                2,
                                GridOf({"eee.", "eee.", "...."}),
                                TGridRect{0, 0, 2, 1}},
                      FloodCase{"AlreadyThatValueChangesNothing",
                                GridOf({"ee.", "..."}),
                                {0, 0},
                                3,
                                2,
                                GridOf({"ee.", "..."}),
                                std::nullopt},
                      FloodCase{"StartInAHiddenCellChangesNothing",
                                GridOf({"...", "..."}),
                                {2, 0},
                                2,
                                2,
                                GridOf({"...", "..."}),
                                std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FloodFill, FillsAWholeLargeLevelOfOneValue) {
    TLevelGrid level(300, 200, 1);
    level[150][100] = 2;  // one cell of another value stays
    // The rectangle spans the whole level even though (150, 100) inside it was left alone, so the
    // count below is 60000 - 1 = 59999.
    EXPECT_EQ(FloodFill(level, {0, 0}, 4, 300, 200), (TGridRect{0, 0, 299, 199}));
    EXPECT_EQ(testkit::CountOf(level, 4), 300 * 200 - 1);
    EXPECT_EQ(level[150][100], TCell{2});
}

}  // namespace
}  // namespace lodeforge
