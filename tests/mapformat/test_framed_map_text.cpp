/*
 * Checks the text view of a level: the header lines of a map file, then the level's rows inside a
 * frame of "x". FramedMapText hands the view over as a list of lines, FramedMapRows the framed
 * rows alone as one string. Expected rows are spelt out or built from WriteMapFile's output, which
 * ties the view to the characters a save would write.
 */
#include <gtest/gtest.h>

#include "mapformat/FramedMapText.h"
#include "mapformat/MapFile.h"

namespace lodeforge {
namespace {

// Four header lines, the upper frame, 40 rows and the lower frame make 46; a frame line is 40
// columns plus an "x" on either side, so 42.
TEST(FramedMapText, FreshLevelHas46LinesInsideAFrameOfX) {
    const auto lines = FramedMapText(TLevelGrid(40, 40), TLevelProperties{});
    ASSERT_EQ(lines.size(), 46u);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], "terrain 1");
    EXPECT_EQ(lines[2], "background 1");
    EXPECT_EQ(lines[3], "water clear");
    EXPECT_EQ(lines[4], std::string(42, 'x'));
    for (int row = 5; row < 45; ++row) {
        EXPECT_EQ(lines[row], "x" + std::string(40, ' ') + "x") << row;
    }
    EXPECT_EQ(lines[45], std::string(42, 'x'));
}

TEST(FramedMapText, TilesShowAsTheirMapCharacters) {
    TLevelGrid level(3, 1);
    level[0][0] = tile::Terrain;  // indistinguishable from the frame
    level[1][0] = tile::Treasure;
    level[2][0] = tile::Enemy1;
    TLevelProperties properties;
    properties.Width = 3;
    properties.Height = 1;
    const auto lines = FramedMapText(level, properties);
    ASSERT_EQ(lines.size(), 7u);
    // Between the two frame characters stand terrain "x", treasure "+" and enemy "1".
    EXPECT_EQ(lines[5], "xx+1x");
}

TEST(FramedMapRows, AreTheMapFileRowsInsideTheFramePartedByLineEnds) {
    for (const auto& [width, height] : {std::pair{1, 1}, std::pair{3, 2}, std::pair{40, 17}}) {
        TLevelGrid level(width, height);
        for (int column = 0; column < width; ++column) {
            for (int row = 0; row < height; ++row) {
                // The remainder runs from 0 to PaletteSize, so cells run from -1 to the last
                // palette position; column 2, row 1 gets 15 - 1 = 14.
                level[column][row] = static_cast<TCell>((column * 7 + row) % (PaletteSize + 1) - 1);
            }
        }
        TLevelProperties properties;
        properties.Width = width + 2;  // past the stored columns: spaces
        properties.Height = height;
        const std::string file = WriteMapFile(level, properties);
        const std::vector<std::string_view> fileLines = SplitMapLines(file);
        // Two columns past the stored ones and two frame characters: a stored width of 3 gives 7.
        const std::string frame(static_cast<std::size_t>(width) + 4, 'x');
        std::string expected = frame + "\n";
        for (std::size_t line = 4; line < fileLines.size(); ++line) {
            expected += "x" + std::string(fileLines[line]) + "x\n";
        }
        EXPECT_EQ(FramedMapRows(level, properties), expected + frame) << width << " x " << height;
    }
}

}  // namespace
}  // namespace lodeforge
