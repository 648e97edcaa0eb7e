#include <gtest/gtest.h>

#include "GridMatchers.h"
#include "document/CellEditing.h"

namespace lodeforge {
namespace {

using testkit::GridOf;

// Letters stand for palette positions: 'a' + p. 'm' is 12 (Heart Crate, single instance),
// 'b' is 1 (Wooden Crate).
struct PlacementCase {
    const char* name;
    TLevelGrid before;
    TGridRect selection;
    int position;
    TLevelGrid after;
    bool singleInstance;
    std::vector<TCellPos> emptied;
};

void PrintTo(const PlacementCase& c, std::ostream* out) {
    *out << c.name;
}

class PlaceTileTable : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(PlaceTileTable, ChangesExactlyTheExpectedCells) {
    const PlacementCase& c = GetParam();
    TLevelGrid level = c.before;
    const TPlacement placement = PlaceTile(level, c.selection, c.position);
    EXPECT_EQ(level, c.after);
    EXPECT_EQ(placement.SingleInstance, c.singleInstance);
    EXPECT_EQ(placement.Emptied, c.emptied);
    if (c.singleInstance) {
        EXPECT_EQ(placement.Placed, (TCellPos{c.selection.Left, c.selection.Top}));
    }
}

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
    level[45][39] = tile::Enemy1;
    level[2][2] = tile::Enemy1;
    const TPlacement placement = PlaceTile(level, {0, 0, 0, 0}, tile::Enemy1);
    EXPECT_EQ(level[45][39], EmptyCell);
    EXPECT_EQ(level[2][2], EmptyCell);
    EXPECT_EQ(level[0][0], tile::Enemy1);
    EXPECT_EQ(placement.Emptied.size(), 2u);
}

TEST(ClearCells, EmptiesTheSelectionOnly) {
    TLevelGrid level = GridOf({"bbb", "bbb", "bbb"});
    ClearCells(level, {1, 0, 2, 1});
    EXPECT_EQ(level, GridOf({"b..", "b..", "bbb"}));
    ClearCells(level, {1, 0, 2, 1});  // already empty: still fine
    EXPECT_EQ(level, GridOf({"b..", "b..", "bbb"}));
}

TEST(FillCells, NeverWritesOutsideTheStoredExtent) {
    TLevelGrid level(3, 3);
    FillCells(level, {1, 1, 10, 10}, 4);
    EXPECT_EQ(level, GridOf({"...", ".ee", ".ee"}));
}

}  // namespace
}  // namespace lodeforge
