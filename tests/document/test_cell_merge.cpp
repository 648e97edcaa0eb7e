#include <gtest/gtest.h>

#include <tuple>

#include "GridMatchers.h"
#include "document/CellMerge.h"

namespace lodeforge {
namespace {

using testkit::GridOf;

// Letters stand for palette positions: 'a' + p. 'b' is a Wooden Crate, 'c' a Steel Crate,
// 'm' a Heart Crate and 'n' a Gem Crate (both single instance).
constexpr TCell Wooden = 1;
constexpr TCell Steel = 2;
constexpr TCell Heart = 12;

TShownCells Whole(const TLevelGrid& level) {
    return {level, level.ColumnCount(), level.StoredHeight()};
}

TEST(MergeValue, TakesTheSideThatChangedAndRefusesTwoDifferentChanges) {
    struct TCase {
        int base, ours, theirs;
        std::optional<int> merged;
    };
    for (const TCase& c : std::initializer_list<TCase>{
             {1, 1, 1, 1}, {1, 2, 1, 2}, {1, 1, 2, 2}, {1, 2, 2, 2}, {1, 2, 3, std::nullopt}}) {
        EXPECT_EQ(MergeValue(c.base, c.ours, c.theirs), c.merged)
            << c.base << " " << c.ours << " " << c.theirs;
    }
}

struct MergeCase {
    const char* name;
    TLevelGrid base;
    TLevelGrid ours;
    TLevelGrid theirs;
    TLevelGrid merged;
    std::vector<TCellConflict> conflicts;
};

void PrintTo(const MergeCase& c, std::ostream* out) {
    *out << c.name;
}

class MergeCellsTable : public ::testing::TestWithParam<MergeCase> {};

TEST_P(MergeCellsTable, MergesCellByCell) {
    const MergeCase& c = GetParam();
    const TCellMerge merge = MergeCells(Whole(c.base), Whole(c.ours), Whole(c.theirs),
                                        c.merged.ColumnCount(), c.merged.StoredHeight());
    EXPECT_EQ(merge.Level, c.merged);
    EXPECT_EQ(merge.Conflicts, c.conflicts);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MergeCellsTable,
    ::testing::Values(
        MergeCase{"OneSideEach",
                  GridOf({"...", "..."}),
                  GridOf({"b..", "..."}),
                  GridOf({"...", "..c"}),
                  GridOf({"b..", "..c"}),
                  {}},
        MergeCase{
            "BothTheSame", GridOf({"..."}), GridOf({".b."}), GridOf({".b."}), GridOf({".b."}), {}},
        MergeCase{"BothDifferentKeepsOurs",
                  GridOf({"..."}),
                  GridOf({".b."}),
                  GridOf({".c."}),
                  GridOf({".b."}),
                  {{1, 0, EmptyCell, Wooden, Steel, false}}},
        MergeCase{"OneSideRemovesTheOtherKeeps",
                  GridOf({"bb"}),
                  GridOf({".b"}),
                  GridOf({"bb"}),
                  GridOf({".b"}),
                  {}},
        // Theirs is one column wider: its third column counts as empty on the other sides.
        MergeCase{"CellsOutsideALevelAreEmpty",
                  GridOf({".."}),
                  GridOf({".."}),
                  GridOf({"..b"}),
                  GridOf({"..b"}),
                  {}},
        // The heart crate moved to a different place on each side: both places conflict and
        // hold ours, so one copy is left.
        MergeCase{
            "SingleInstanceMovedOnBothSides",
            GridOf({"m..."}),
            GridOf({".m.."}),
            GridOf({"...m"}),
            GridOf({".m.."}),
            {{1, 0, EmptyCell, Heart, EmptyCell, true}, {3, 0, EmptyCell, EmptyCell, Heart, true}}},
        MergeCase{"SingleInstanceMovedOnOneSide",
                  GridOf({"m..."}),
                  GridOf({"...m"}),
                  GridOf({"m..."}),
                  GridOf({"...m"}),
                  {}},
        // A level that holds two already keeps them: the merge added none.
        MergeCase{"SingleInstanceTwiceBeforeStaysTwice",
                  GridOf({"m.m."}),
                  GridOf({"mbm."}),
                  GridOf({"m.mc"}),
                  GridOf({"mbmc"}),
                  {}},
        MergeCase{"SingleInstanceAddedOnBothInTheSamePlace",
                  GridOf({"...."}),
                  GridOf({".m.."}),
                  GridOf({".m.."}),
                  GridOf({".m.."}),
                  {}}),
    [](const ::testing::TestParamInfo<MergeCase>& info) { return info.param.name; });

TEST(MergeCells, TheExtentGivenCutsAndPads) {
    const TLevelGrid base = GridOf({"...", "..."});
    const TLevelGrid ours = GridOf({"b..", "..."});
    const TCellMerge merge = MergeCells(Whole(base), Whole(ours), Whole(base), 4, 1);
    EXPECT_EQ(merge.Level, GridOf({"b..."}));
}

TEST(MergeCells, ASideShownSmallerThanItsGridCountsAsEmptyOutside) {
    const TLevelGrid base = GridOf({"bb"});
    // Ours hides its second column (a narrowed width keeps the cells).
    const TLevelGrid ours = GridOf({"bb"});
    const TCellMerge merge = MergeCells(Whole(base), TShownCells{ours, 1, 1}, Whole(base), 2, 1);
    EXPECT_EQ(merge.Level, GridOf({"b."}));
}

// Ours narrows the level; theirs put a crate into a column ours cut off, and one into a row
// below both: neither fits the merged level, so both are conflicts outside it.
TEST(MergeCells, ChangesTheMergedExtentLeavesOutAreConflicts) {
    const TLevelGrid base = GridOf({"...", "..."});
    const TLevelGrid theirs = GridOf({"..b", "...", "b.."});
    const TCellMerge merge =
        MergeCells(TShownCells{base, 3, 2}, TShownCells{base, 2, 2}, Whole(theirs), 2, 2);
    EXPECT_EQ(merge.Level, GridOf({"..", ".."}));
    const std::vector<TCellConflict> conflicts{
        {2, 0, EmptyCell, EmptyCell, Wooden, false, true},
        {0, 2, EmptyCell, EmptyCell, Wooden, false, true},
    };
    EXPECT_EQ(merge.Conflicts, conflicts);
}

TEST(CompareCells, GroupsChangesIntoRectanglesOfOneChange) {
    const TLevelGrid before = GridOf({"....", "....", "bb..", "...."});
    const TLevelGrid after = GridOf({".cc.", ".cc.", "..d.", "...."});
    const TCellChanges changes = CompareCells(Whole(before), Whole(after));
    const std::vector<TChangedBlock> blocks{
        {1, 0, 2, 1, EmptyCell, Steel},
        {0, 2, 1, 2, Wooden, EmptyCell},
        {2, 2, 2, 2, EmptyCell, 3},
    };
    EXPECT_EQ(changes.Blocks, blocks);
    EXPECT_EQ(changes.ChangedCells, 7);
    EXPECT_EQ(changes.Added[Steel], 4);
    EXPECT_EQ(changes.Added[3], 1);
    EXPECT_EQ(changes.Removed[Wooden], 2);
}

TEST(CompareCells, ALargerLevelChangesTheCellsItAdds) {
    const TLevelGrid before = GridOf({"b"});
    const TLevelGrid after = GridOf({"bc", "c."});
    const TCellChanges changes = CompareCells(Whole(before), Whole(after));
    const std::vector<TChangedBlock> blocks{{1, 0, 1, 0, EmptyCell, Steel},
                                            {0, 1, 0, 1, EmptyCell, Steel}};
    EXPECT_EQ(changes.Blocks, blocks);
}

// Each rectangle is handed on at its top row, whole, none kept: a tall one comes before the
// small ones beside it that start lower, in the order CompareCells lists them.
TEST(CompareCells, HandsOnEachRectangleAtItsTopRow) {
    const TLevelGrid before = GridOf({"b...", "b.b.", "b..b", "b..."});
    const TLevelGrid after = GridOf({"....", "....", "....", "...."});
    std::vector<TChangedBlock> handed;
    const TCellChanges changes = CompareCells(
        Whole(before), Whole(after), [&](const TChangedBlock& block) { handed.push_back(block); });
    const std::vector<TChangedBlock> blocks{
        {0, 0, 0, 3, Wooden, EmptyCell},
        {2, 1, 2, 1, Wooden, EmptyCell},
        {3, 2, 3, 2, Wooden, EmptyCell},
    };
    EXPECT_EQ(handed, blocks);
    EXPECT_TRUE(changes.Blocks.empty());
    EXPECT_EQ(CompareCells(Whole(before), Whole(after)).Blocks, blocks);
    EXPECT_EQ(changes.ChangedCells, 6);
    EXPECT_EQ(changes.Removed[Wooden], 6);
    EXPECT_EQ(std::tuple(changes.Left, changes.Top, changes.Right, changes.Bottom),
              std::tuple(0, 0, 3, 3));
}

TEST(CompareCells, TheSameCellsHaveNoChanges) {
    const TLevelGrid level = GridOf({"bc", "mn"});
    EXPECT_TRUE(CompareCells(Whole(level), Whole(level)).Blocks.empty());
}

}  // namespace
}  // namespace lodeforge
