#include <gtest/gtest.h>

#include "document/CellPicture.h"

namespace lodeforge {
namespace {

TEST(CellPictureIndex, ShowsThePaletteEntrysPictureAndNoneForEmptyOrMissingCells) {
    // Three columns, the last one shorter, as a loaded level's hidden part may leave them.
    TLevelGrid level(3, 4);
    level[0][0] = tile::Terrain;
    level[1][2] = tile::HeartCrate;
    level[2][1] = tile::TutorialRight;  // the last entry
    level[2].resize(2);
    const struct {
        int column;
        int row;
        int picture;
    } cases[] = {
        {0, 0, Palette[tile::Terrain].ImageIndex},
        {1, 2, Palette[tile::HeartCrate].ImageIndex},
        {2, 1, Palette[tile::TutorialRight].ImageIndex},
        {0, 1, -1},  // empty
        {3, 0, -1},  // right of the stored extent
        {2, 3, -1},  // below the shorter column
        {-1, 0, -1},
        {0, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "cell " << c.column << ", " << c.row);
        EXPECT_EQ(CellPictureIndex(level, c.column, c.row), c.picture);
    }
}

}  // namespace
}  // namespace lodeforge
