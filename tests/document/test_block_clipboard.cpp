#include <gtest/gtest.h>

#include "GridMatchers.h"
#include "document/BlockClipboard.h"
#include "document/CellEditing.h"

namespace lodeforge {
namespace {

using testkit::CountOf;
using testkit::GridOf;

TEST(CopyBlock, TakesTheSelectionWithItsEmptyCells) {
    const TLevelGrid level = GridOf({"abc", "d.f", "ghi"});
    EXPECT_EQ(CopyBlock(level, {1, 0, 2, 1}), GridOf({"bc", ".f"}));
}

TEST(PasteBlock, WritesTheWholeBlockAndSelectsIt) {
    TLevelGrid level(6, 6);
    const TLevelGrid block = GridOf({"ab", "c."});
    level[3][3] = 5;
    const auto pasted = PasteBlock(level, block, 2, 2);
    ASSERT_TRUE(pasted);
    EXPECT_EQ(*pasted, (TGridRect{2, 2, 3, 3}));
    EXPECT_EQ(CopyBlock(level, *pasted), block);  // the empty block cell overwrote the 5
}

// Only the columns the block changes are reported: the history looks through no other.
TEST(PasteBlock, ReportsTheColumnsItChanged) {
    TLevelGrid level = GridOf({"abc", "d.f", "ghi"});
    const TLevelGrid block = GridOf({"bx", "..", "hi"});
    std::vector<TGridRect> changed;
    const auto pasted = PasteBlock(level, block, 1, 0, &changed);
    ASSERT_TRUE(pasted);
    EXPECT_EQ(*pasted, (TGridRect{1, 0, 2, 2}));
    EXPECT_EQ(CopyBlock(level, *pasted), block);
    // Column 1 held the block's first column already: it is neither written nor reported.
    EXPECT_EQ(changed, (std::vector<TGridRect>{{2, 0, 2, 2}}));
}

struct CutOffCase {
    const char* name;
    int left, top;
    TGridRect selection;
    int written;
};

void PrintTo(const CutOffCase& c, std::ostream* out) {
    *out << c.name;
}

class PasteCutOff : public ::testing::TestWithParam<CutOffCase> {};

// A 5 x 5 block into a 10 x 10 stored level.
TEST_P(PasteCutOff, StopsAtTheStoredEdges) {
    const CutOffCase& c = GetParam();
    TLevelGrid level(10, 10);
    const TLevelGrid block(5, 5, 1);
    const auto pasted = PasteBlock(level, block, c.left, c.top);
    ASSERT_TRUE(pasted);
    EXPECT_EQ(*pasted, c.selection);
    EXPECT_EQ(CountOf(level, 1), c.written);
}

INSTANTIATE_TEST_SUITE_P(Cases, PasteCutOff,
                         ::testing::Values(CutOffCase{"LastButOneColumn", 8, 0, {8, 0, 9, 4}, 10},
                                           CutOffCase{"ThirdRowFromBottom", 0, 7, {0, 7, 4, 9}, 15},
                                           CutOffCase{"Corner", 9, 9, {9, 9, 9, 9}, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PasteBlock, WritesIntoHiddenCellsUpToTheStoredExtent) {
    // Stored 50 wide while the level shows 30 columns: the block lands in columns 28 to 32.
    TLevelGrid level(50, 40);
    const auto pasted = PasteBlock(level, TLevelGrid(5, 2, 3), 28, 0);
    ASSERT_TRUE(pasted);
    EXPECT_EQ(*pasted, (TGridRect{28, 0, 32, 1}));
    EXPECT_EQ(level[32][1], 3);
}

TEST(PasteBlock, DoesNotApplyTheSingleInstanceRule) {
    TLevelGrid level(4, 4);
    level[0][0] = tile::HeartCrate;
    PasteBlock(level, TLevelGrid(1, 1, tile::HeartCrate), 3, 3);
    EXPECT_EQ(CountOf(level, tile::HeartCrate), 2);
}

}  // namespace
}  // namespace lodeforge
