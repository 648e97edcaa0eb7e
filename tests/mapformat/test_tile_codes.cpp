/*
 * Checks the lookups between map characters, tags, palette positions and cells. The code table
 * must hold distinct printable characters, so that a position written as a character reads back as
 * itself. The direct lookups must also agree with the scans over their tested ranges.
 */
#include <gtest/gtest.h>

#include <set>

#include "mapformat/TileCodes.h"

namespace lodeforge {
namespace {

TEST(TileCodes, LookUps) {
    EXPECT_EQ(CodeIndexOfChar('x'), 0);
    EXPECT_EQ(CodeIndexOfChar('9'), 40);
    EXPECT_EQ(CodeIndexOfChar(' '), -1);
    EXPECT_EQ(CodeIndexOfChar('X'), -1);
    EXPECT_EQ(CodeIndexOfChar('v'), -1);
    EXPECT_EQ(CodeIndexOfTag(13), 22);
    EXPECT_EQ(CodeIndexOfTag(14), 30);
    EXPECT_EQ(CodeIndexOfTag(15), -1);
    EXPECT_EQ(CodeIndexOfTag(24), -1);
    // As an argument -1 is a tag with its own entry, at index 31; as a result it means not found.
    EXPECT_EQ(CodeIndexOfTag(-1), 31);
    EXPECT_EQ(CodeIndexOfTag(255), -1);
}

TEST(TileCodes, CharactersAreDistinctPrintableAscii) {
    std::set<char> seen;
    for (const auto& code : TileCodes) {
        SCOPED_TRACE(::testing::Message() << "map character " << static_cast<int>(code.MapChar));
        // Space is excluded because an empty cell is written as one.
        EXPECT_GT(code.MapChar, ' ');
        EXPECT_LT(code.MapChar, 127);
        EXPECT_TRUE(seen.insert(code.MapChar).second) << code.MapChar;
    }
}

// Which character stands for which tile: tests/golden (test_golden_map.cpp). Here what no map
// character gives.
TEST(TileCodes, CharactersOutsideTheTableReadAsEmpty) {
    EXPECT_EQ(MapCharOfPosition(EmptyCell), ' ');
    for (char empty : {' ', 'X', 'v', '\t', '\xE9'}) {
        EXPECT_EQ(PositionOfMapChar(empty), EmptyCell) << empty;
    }
}

TEST(TileCodes, EveryPositionSurvivesAWriteAndARead) {
    std::set<char> written;
    for (int position = 0; position < PaletteSize; ++position) {
        const char ch = MapCharOfPosition(static_cast<TCell>(position));
        EXPECT_NE(ch, ' ') << position;
        EXPECT_TRUE(written.insert(ch).second) << position;
        EXPECT_EQ(PositionOfMapChar(ch), position);
    }
}

TEST(TileCodes, LookUpTablesEqualTheScansForEveryByteAndCell) {
    for (int byte = 0; byte < 256; ++byte) {
        // Where char is signed, bytes from 128 up turn negative (0xE9 becomes -23), so a lookup
        // must not index by the raw char.
        const char ch = static_cast<char>(byte);
        EXPECT_EQ(PositionOfMapChar(ch), PositionOfMapCharScan(ch)) << byte;
    }
    // Starting at -128 also covers negative cells, which are no palette positions.
    for (int cell = -128; cell < PaletteSize; ++cell) {
        const auto value = static_cast<TCell>(cell);
        EXPECT_EQ(MapCharOfPosition(value), MapCharOfPositionScan(value)) << cell;
    }
}

}  // namespace
}  // namespace lodeforge
