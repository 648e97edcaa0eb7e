/*
 * Checks the palette table and the lookups built on it. The tests tie three things together: the
 * tags and pictures held by the entries, the position an entry has in the table, and the cell
 * values that count as empty because they lie outside it.
 */
#include <gtest/gtest.h>

#include <set>

#include "document/Palette.h"

namespace lodeforge {
namespace {

TEST(Palette, TagsAndPicturesAreDistinctAndTagsSkipTheUnusedOnes) {
    std::set<int> tags;
    std::set<int> pictures;
    for (const auto& entry : Palette) {
        tags.insert(entry.Tag);
        pictures.insert(entry.ImageIndex);
        EXPECT_GE(entry.ImageIndex, 0);
        EXPECT_LT(entry.ImageIndex, TilePictureCount);
    }
    // A set drops duplicates, so its size reaches PaletteSize only if no two entries share a tag.
    EXPECT_EQ(tags.size(), static_cast<std::size_t>(PaletteSize));
    EXPECT_EQ(pictures.size(), static_cast<std::size_t>(PaletteSize));
    for (int unused : {14, 15, 24}) {
        EXPECT_EQ(tags.count(unused), 0u) << unused;
    }
}

TEST(Palette, LookUpByTag) {
    // Positions close up over the skipped tags: 14 and 15 come before 16, giving 16 - 2 = 14, and
    // 24 as well before 25, giving 25 - 3 = 22.
    EXPECT_EQ(PositionOfTag(16), 14);
    EXPECT_EQ(PositionOfTag(25), 22);
    EXPECT_EQ(PositionOfTag(0), 0);
    for (int tag : {14, 15, 24, -1, 37, 255}) {
        EXPECT_EQ(PositionOfTag(tag), -1) << tag;
    }
}

TEST(Palette, SingleInstanceTilesAreDecidedByPosition) {
    std::set<int> members;
    // The range goes past a byte's span on both sides, so a check that cut the position to eight
    // bits would show up: 268 and -244 would both pass for 12.
    for (int position = -300; position < 300; ++position) {
        if (IsSingleInstanceTile(position)) {
            members.insert(position);
        }
    }
    EXPECT_EQ(members, (std::set<int>{12, 13, 22, 23}));
    EXPECT_EQ(Palette[12].Text, "Heart Crate");
    EXPECT_EQ(Palette[23].Text, "Enemy 2");
}

// Every value outside the palette is empty, so no cell that holds a tile indexes past a table.
TEST(Palette, EveryValueOutsideThePaletteIsEmpty) {
    EXPECT_TRUE(IsEmptyCell(EmptyCell));
    EXPECT_TRUE(IsEmptyCell(-128));
    EXPECT_FALSE(IsEmptyCell(0));
    EXPECT_FALSE(IsEmptyCell(33));
    EXPECT_TRUE(IsEmptyCell(34));
    EXPECT_TRUE(IsEmptyCell(127));
    EXPECT_EQ(CellName(EmptyCell), "empty");
    EXPECT_EQ(CellName(34), "empty");
    EXPECT_EQ(CellName(0), "Terrain");
}

}  // namespace
}  // namespace lodeforge
