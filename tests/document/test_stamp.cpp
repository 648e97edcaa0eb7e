// The Stamp's rules: a copied block written at a cell, cut off at the level's width and height,
// with the single-instance rule kept across the copies of one stroke.
#include <gtest/gtest.h>

#include "GridMatchers.h"
#include "document/Palette.h"
#include "document/Stamp.h"

namespace lodeforge {
namespace {

using testkit::CountOf;
using testkit::GridOf;

constexpr TCell Heart = tile::HeartCrate;  // 'm' in the fixtures

TEST(Stamp, WritesTheBlockFromItsTopLeftCellCutOffAtTheWidthAndHeight) {
    TLevelGrid level = GridOf({"cccccc",  //
                               "cccccc",  //
                               "cccccc",  //
                               "cccccc"});
    const TStampBlock stamp = StampOf(GridOf({"b.", "bd"}));
    TStampStroke stroke = StampStrokeOf(stamp);
    // Inside: the empty block cell overwrites, as a paste does.
    ASSERT_TRUE(StampChangesCells(level, stamp, {1, 0}, 6, 4, stroke));
    const std::optional<TStamping> inside = StampBlock(level, stamp, {1, 0}, 6, 4, stroke);
    ASSERT_TRUE(inside);
    EXPECT_EQ(inside->Written, (TGridRect{1, 0, 2, 1}));
    EXPECT_TRUE(inside->Emptied.empty());
    // At the edge of a level 5 wide and 3 high (the stored cells beyond are hidden): cut off.
    const std::optional<TStamping> edge = StampBlock(level, stamp, {4, 2}, 5, 3, stroke);
    ASSERT_TRUE(edge);
    EXPECT_EQ(edge->Written, (TGridRect{4, 2, 4, 2}));
    EXPECT_EQ(level, GridOf({"cb.ccc",  //
                             "cbdccc",  //
                             "ccccbc",  //
                             "cccccc"}));
    // Wholly outside: nothing, and nothing would change.
    EXPECT_FALSE(StampChangesCells(level, stamp, {5, 0}, 5, 3, stroke));
    EXPECT_FALSE(StampBlock(level, stamp, {5, 0}, 5, 3, stroke));
    // Where the level holds the block already, a stamp changes nothing.
    EXPECT_FALSE(StampChangesCells(level, stamp, {1, 0}, 6, 4, stroke));
}

TEST(Stamp, ASingleInstanceTileStaysInTheLastCopyAlone) {
    // A copy in a hidden column (5) and one in view; the block holds the tile twice.
    TLevelGrid level = GridOf({"m....m",  //
                               "......",  //
                               "......",  //
                               "......"});
    const TStampBlock stamp = StampOf(GridOf({"mb", "bm"}));
    ASSERT_EQ(stamp.Singles, (std::vector<TCell>{Heart}));
    TStampStroke stroke = StampStrokeOf(stamp);

    // The first copy: every other copy in the stored level goes, the block's first lands alone.
    const std::optional<TStamping> first = StampBlock(level, stamp, {1, 1}, 5, 4, stroke);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Emptied, (std::vector<TGridRect>{{0, 0, 0, 0}, {5, 0, 5, 0}}));
    EXPECT_EQ(level, GridOf({"......",  //
                             ".mb...",  //
                             ".b....",  //
                             "......"}));
    // The next: the copy before loses the tile, and nothing else is looked for.
    const std::optional<TStamping> second = StampBlock(level, stamp, {3, 2}, 5, 4, stroke);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->Emptied, (std::vector<TGridRect>{{1, 1, 1, 1}}));
    EXPECT_EQ(level, GridOf({"......",  //
                             "..b...",  //
                             ".b.mb.",  //
                             "...b.."}));
    // One that cuts the first cell holding it off: the block's second copy of it lands there.
    StampBlock(level, stamp, {-1, 0}, 5, 4, stroke);
    EXPECT_EQ(level, GridOf({"b.....",  //
                             "m.b...",  //
                             ".b..b.",  //
                             "...b.."}));
    EXPECT_EQ(CountOf(level, Heart), 1);
    // One that cuts every cell holding it off leaves the tile where it was.
    ASSERT_TRUE(StampBlock(level, stamp, {-1, 3}, 5, 4, stroke));
    EXPECT_EQ(level[0][3], TCell{tile::WoodenCrate});
    EXPECT_EQ(CountOf(level, Heart), 1);
    EXPECT_EQ(level[0][1], Heart);
}

TEST(Stamp, ASingleInstanceTileElsewhereMakesAStampAChange) {
    const TStampBlock stamp = StampOf(GridOf({"m"}));
    TLevelGrid level = GridOf({"m.", ".."});
    TStampStroke stroke = StampStrokeOf(stamp);
    EXPECT_FALSE(StampChangesCells(level, stamp, {0, 0}, 2, 2, stroke));  // the only copy
    EXPECT_TRUE(StampChangesCells(level, stamp, {1, 1}, 2, 2, stroke));
    StampBlock(level, stamp, {1, 1}, 2, 2, stroke);
    EXPECT_EQ(level, GridOf({"..", ".m"}));
    // Later in the stroke, the copy before is what moves.
    EXPECT_FALSE(StampChangesCells(level, stamp, {1, 1}, 2, 2, stroke));
    EXPECT_TRUE(StampChangesCells(level, stamp, {0, 1}, 2, 2, stroke));
}

}  // namespace
}  // namespace lodeforge
