/*
 * Pins how palette positions relate to tags, which skip 14, 15 and 24. Positions run from 0 to 33
 * and tags from 0 to 36, so mixing up the two makes no difference below 14 and picks a wrong entry
 * from there on.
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
    // A set drops duplicates, so a size equal to the entry count proves that no tag or picture
    // occurs twice.
    EXPECT_EQ(tags.size(), static_cast<std::size_t>(PaletteSize));
    EXPECT_EQ(pictures.size(), static_cast<std::size_t>(PaletteSize));
    for (int unused : {14, 15, 24}) {
        EXPECT_EQ(tags.count(unused), 0u) << unused;
    }
}

TEST(Palette, PositionAndTagDifferFromTreasureOn) {
    EXPECT_EQ(Palette[14].Text, "Treasure");
    EXPECT_EQ(Palette[14].Tag, 16);
    EXPECT_EQ(Palette[22].Text, "Enemy 1");
    EXPECT_EQ(Palette[22].Tag, 25);
    EXPECT_EQ(Palette[33].Text, "Tutorial Right");
    EXPECT_EQ(Palette[33].Tag, 36);
    for (int position = 0; position < PaletteSize; ++position) {
        // Position 21 has tag 23, but position 22 has tag 25, because 24 is skipped too.
        const int expected = position < 14 ? position : position < 22 ? position + 2 : position + 3;
        EXPECT_EQ(Palette[position].Tag, expected) << position;
    }
}

TEST(Palette, LookUpByTag) {
    EXPECT_EQ(PositionOfTag(16), 14);
    EXPECT_EQ(PositionOfTag(25), 22);
    EXPECT_EQ(PositionOfTag(0), 0);
    for (int tag : {14, 15, 24, -1, 37, 255}) {
        EXPECT_EQ(PositionOfTag(tag), -1) << tag;
    }
}

TEST(Palette, SingleInstanceTilesAreDecidedByPosition) {
    std::set<int> members;
    // The sweep exceeds a byte's range: 268 and -244 equal 12 modulo 256 and must not pass for it.
    for (int position = -300; position < 300; ++position) {
        if (IsSingleInstanceTile(position)) {
            members.insert(position);
        }
    }
    EXPECT_EQ(members, (std::set<int>{12, 13, 22, 23}));
    EXPECT_EQ(Palette[12].Text, "Heart Crate");
    EXPECT_EQ(Palette[23].Text, "Enemy 2");
}

TEST(Palette, EmptinessIsTheSignAlone) {
    EXPECT_TRUE(IsEmptyCell(EmptyCell));
    // The lowest signed byte is as empty as EmptyCell, while 0 is a real tile, the first palette
    // entry.
    EXPECT_TRUE(IsEmptyCell(-128));
    EXPECT_FALSE(IsEmptyCell(0));
    EXPECT_FALSE(IsEmptyCell(33));
}

}  // namespace
}  // namespace lodeforge
