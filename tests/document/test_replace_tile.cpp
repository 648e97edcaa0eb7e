/*
 * Runs ReplaceTile on small grids drawn as text and compares the edited grid, the match count and
 * the list of emptied cells with what is expected. A table of cases feeds one parameterised test,
 * and a separate test covers copies in hidden cells. The cases contrast ordinary tiles, which go
 * into every match, with a single-instance tile, which ends up in one cell.
 */
#include <gtest/gtest.h>

#include "GridMatchers.h"
#include "document/CellEditing.h"

namespace lodeforge {
namespace {

using testkit::GridOf;

// Letters stand for palette positions: 'a' + p. 'm' is 12 (Heart Crate, single instance),
// 'b' is 1 (Wooden Crate), 'c' is 2 (Steel Crate).
struct ReplaceCase {
    // Also becomes the suffix of the generated test name, so it must be unique in the table and
    // hold nothing but letters, digits and underscores, as GoogleTest requires.
    const char* name;
    TLevelGrid before;
    // Left, top, right, bottom, with both ends included: {0, 0, 2, 1} spans three columns and two
    // rows.
    TGridRect area;
    // A palette position, or -1 for the empty cell; the same holds for the next field.
    int from;
    int to;
    TLevelGrid after;
    // Counts the cells in the area that held the searched value, including those a single-instance
    // tile does not land in.
    long long matches;
    // Listed column by column, and filled for a single-instance tile alone: replacing an ordinary
    // tile by -1 leaves it empty. A match that was empty already is not listed, so
    // SingleInstanceOverEmptyCells has 2 matches but lists just the old copy at (0, 1).
    std::vector<TCellPos> emptied;
};

// GoogleTest finds this overload by argument type and prints the case name in place of the raw
// bytes of the struct.
void PrintTo(const ReplaceCase& c, std::ostream* out) {
    *out << c.name;
}

class ReplaceTileTable : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(ReplaceTileTable, ChangesExactlyTheExpectedCells) {
    const ReplaceCase& c = GetParam();
    // ReplaceTile edits the grid in place, and the parameter is const, so each run works on its
    // own copy.
    TLevelGrid level = c.before;
    const TReplacement replacement = ReplaceTile(level, c.area, c.from, c.to);
    EXPECT_EQ(level, c.after);
    EXPECT_EQ(replacement.Matches, c.matches);
    EXPECT_EQ(replacement.Emptied, c.emptied);
}

constexpr int Wooden = tile::WoodenCrate;
constexpr int Steel = tile::SteelCrate;
constexpr int Heart = tile::HeartCrate;

// In the column-order case, the matches are (1, 1), (2, 0) and (2, 1). Column 1 comes first, so
// the tile lands in (1, 1); going row by row would have picked (2, 0).
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceTileTable,
    ::testing::Values(ReplaceCase{"EveryMatchInTheAreaOnly",
                                  GridOf({"bbc.", "b.bb"}),
                                  {0, 0, 2, 1},
                                  Wooden,
                                  Steel,
                                  GridOf({"ccc.", "c.cb"}),
                                  4,
                                  {}},
                      ReplaceCase{"EmptyCellsFilled",
                                  GridOf({"b.", ".c"}),
                                  {0, 0, 1, 1},
                                  -1,
                                  Wooden,
                                  GridOf({"bb", "bc"}),
                                  2,
                                  {}},
                      ReplaceCase{"ATileEmptied",
                                  GridOf({"bcb", "cbc"}),
                                  {0, 0, 2, 1},
                                  Wooden,
                                  -1,
                                  GridOf({".c.", "c.c"}),
                                  3,
                                  {}},
                      ReplaceCase{"AnAreaPastTheStoredExtentIsCutOff",
                                  GridOf({"bb", "bb"}),
                                  {1, 1, 9, 9},
                                  Wooden,
                                  Steel,
                                  GridOf({"bb", "bc"}),
                                  1,
                                  {}},
                      // The first match in column order keeps the tile; the other matches and every
                      // other copy, outside the area too, are emptied.
                      ReplaceCase{"SingleInstanceLandsInTheFirstMatchInColumnOrder",
                                  GridOf({"m.c.", ".cc.", "...m"}),
                                  {1, 0, 2, 1},
                                  Steel,
                                  Heart,
                                  GridOf({"....", ".m..", "...."}),
                                  3,
                                  {{0, 0}, {2, 0}, {2, 1}, {3, 2}}},
                      ReplaceCase{"SingleInstanceOverEmptyCells",
                                  GridOf({"b.", "m."}),
                                  {0, 0, 1, 1},
                                  -1,
                                  Heart,
                                  GridOf({"bm", ".."}),
                                  2,
                                  {{0, 1}}},
                      ReplaceCase{"NoMatchChangesNothingNotEvenACopy",
                                  GridOf({"m.", ".."}),
                                  {0, 0, 1, 1},
                                  Steel,
                                  Heart,
                                  GridOf({"m.", ".."}),
                                  0,
                                  {}}),
    [](const ::testing::TestParamInfo<ReplaceCase>& info) { return info.param.name; });

// Hidden cells (beyond the width and height, still stored) lose their copy too.
TEST(ReplaceTile, SingleInstanceEmptiesHiddenCopies) {
    TLevelGrid level = GridOf({"c...", "...m"});
    // The area is the visible 2 x 2; (3, 1) is hidden.
    const TReplacement replacement = ReplaceTile(level, {0, 0, 1, 1}, Steel, Heart);
    // The one match, (0, 0), takes the tile, and the copy at (3, 1) goes although the area ends at
    // column 1.
    EXPECT_EQ(level, GridOf({"m...", "...."}));
    EXPECT_EQ(replacement.Emptied, (std::vector<TCellPos>{{3, 1}}));
}

}  // namespace
}  // namespace lodeforge
