#include <gtest/gtest.h>

#include "GridMatchers.h"
#include "document/CellEditing.h"
#include "document/UndoSnapshot.h"

namespace lodeforge {
namespace {

using testing::GridOf;
using testing::SameShape;

class UndoTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetLevel(level, snapshot);
        TakeUndoSnapshot(level, snapshot, state);
    }
    // An edit as the window does it: snapshot first, then the change.
    void Fill(TGridRect rect, int position) {
        TakeUndoSnapshot(level, snapshot, state);
        PlaceTile(level, rect, position);
    }
    TLevelGrid level, snapshot;
    TUndoAvailability state;
};

TEST_F(UndoTest, AvailabilityFollowsSnapshotUndoAndRedo) {
    TUndoAvailability fresh;
    EXPECT_FALSE(fresh.UndoEnabled);
    EXPECT_FALSE(fresh.RedoEnabled);
    EXPECT_TRUE(state.UndoEnabled);
    EXPECT_FALSE(state.RedoEnabled);
    UndoLevel(level, snapshot, state);
    EXPECT_FALSE(state.UndoEnabled);
    EXPECT_TRUE(state.RedoEnabled);
    RedoLevel(level, snapshot, state);
    EXPECT_TRUE(state.UndoEnabled);
    EXPECT_FALSE(state.RedoEnabled);
}

TEST_F(UndoTest, UndoAndRedoAlternateBetweenTwoLevels) {
    Fill({0, 0, 1, 1}, 1);
    const TLevelGrid after = level;
    UndoLevel(level, snapshot, state);
    EXPECT_EQ(level, TLevelGrid(40, 40));
    RedoLevel(level, snapshot, state);
    EXPECT_EQ(level, after);
    UndoLevel(level, snapshot, state);
    EXPECT_EQ(level, TLevelGrid(40, 40));
}

TEST_F(UndoTest, ANewEditAfterUndoLosesTheRedo) {
    Fill({0, 0, 0, 0}, 1);
    UndoLevel(level, snapshot, state);
    Fill({5, 5, 5, 5}, 2);
    EXPECT_FALSE(state.RedoEnabled);
    UndoLevel(level, snapshot, state);
    EXPECT_EQ(level, TLevelGrid(40, 40));  // the undone wooden crate is gone for good
}

TEST_F(UndoTest, WideningBetweenEditAndUndoKeepsTheNewShapeAndEmptyColumns) {
    Fill({0, 0, 0, 0}, 1);
    ChangeLevelWidth(level, snapshot, 50);
    UndoLevel(level, snapshot, state);
    EXPECT_EQ(level, TLevelGrid(50, 40));
    EXPECT_TRUE(SameShape(level, snapshot));
}

TEST_F(UndoTest, UndoAfterNarrowingAlsoExchangesHiddenCells) {
    Fill({35, 0, 39, 0}, 3);
    ChangeLevelWidth(level, snapshot, 30);
    UndoLevel(level, snapshot, state);
    EXPECT_EQ(level, TLevelGrid(40, 40));
    RedoLevel(level, snapshot, state);
    EXPECT_EQ(level[39][0], 3);
}

TEST(UndoExchange, CoversOnlyCellsBothGridsHold) {
    TLevelGrid level = GridOf({"abc", "abc"});
    TLevelGrid snapshot = GridOf({"dd", "dd", "dd"});
    ExchangeWithSnapshot(level, snapshot);
    EXPECT_EQ(level, GridOf({"ddc", "ddc"}));
    EXPECT_EQ(snapshot, GridOf({"ab", "ab", "dd"}));
}

TEST(UndoSnapshotCopy, TakesTheLevelsShapeDroppingSurplusColumns) {
    TLevelGrid level = GridOf({"ab", "cd"});
    TLevelGrid snapshot(5, 7, 4);
    TUndoAvailability state;
    TakeUndoSnapshot(level, snapshot, state);
    EXPECT_EQ(snapshot, level);
}

}  // namespace
}  // namespace lodeforge

#include "document/BlockClipboard.h"

namespace lodeforge {
namespace {

// A level with a different value in every cell, so any cell taken from the wrong place shows.
TLevelGrid Numbered(int columns, int rows) {
    TLevelGrid grid(columns, rows);
    for (int x = 0; x < columns; ++x) {
        for (int y = 0; y < rows; ++y) {
            grid[x][y] = static_cast<TCell>((x * 7 + y) % PaletteSize);
        }
    }
    return grid;
}

struct OverwriteCase {
    const char* name;
    TGridRect rect;
    int snapshotColumns, snapshotRows;  // the snapshot's shape before, as after a load
};

class SnapshotBeforeOverwrite : public ::testing::TestWithParam<OverwriteCase> {};

// Snapshot-then-fill and snapshot-then-paste give what the plain snapshot gives, whichever
// columns the edit covers whole.
TEST_P(SnapshotBeforeOverwrite, EqualsTheSnapshotFollowedByTheEdit) {
    const OverwriteCase& c = GetParam();
    const TLevelGrid start = Numbered(6, 5);
    const TLevelGrid oldSnapshot(c.snapshotColumns, c.snapshotRows, 3);
    const auto run = [&](bool moving, auto edit) {
        TLevelGrid level = start;
        TLevelGrid snapshot = oldSnapshot;
        TUndoAvailability state;
        state.RedoEnabled = true;
        if (moving) {
            TakeUndoSnapshotBeforeOverwrite(level, snapshot, state, edit(level, true));
        } else {
            TakeUndoSnapshot(level, snapshot, state);
        }
        edit(level, false);
        EXPECT_TRUE(state.UndoEnabled);
        EXPECT_FALSE(state.RedoEnabled);
        return std::pair{level, snapshot};
    };
    // Returns the rectangle the edit overwrites when asked, else makes the edit.
    const auto fill = [&](TLevelGrid& level, bool rectOnly) {
        if (!rectOnly) {
            FillCells(level, c.rect, 9);
        }
        return c.rect;
    };
    EXPECT_EQ(run(true, fill), run(false, fill));
    const TLevelGrid block(c.rect.Width(), c.rect.Height(), 4);
    const auto paste = [&](TLevelGrid& level, bool rectOnly) {
        if (rectOnly) {
            return PasteTarget(level, block, c.rect.Left, c.rect.Top).value_or(TGridRect{});
        }
        PasteBlock(level, block, c.rect.Left, c.rect.Top);
        return c.rect;
    };
    EXPECT_EQ(run(true, paste), run(false, paste));
}

INSTANTIATE_TEST_SUITE_P(Cases, SnapshotBeforeOverwrite,
                         ::testing::Values(OverwriteCase{"WholeLevel", {0, 0, 5, 4}, 6, 5},
                                           OverwriteCase{"WholeColumns", {2, 0, 3, 4}, 6, 5},
                                           OverwriteCase{"PartOfTheColumns", {1, 1, 4, 4}, 6, 5},
                                           OverwriteCase{"PastTheStoredExtent", {4, 0, 9, 9}, 6, 5},
                                           OverwriteCase{
                                               "SnapshotOfAnotherShape", {0, 0, 5, 4}, 3, 9},
                                           OverwriteCase{"EmptySnapshot", {0, 0, 2, 4}, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PasteTarget, IsWhatPasteBlockWrites) {
    TLevelGrid level(10, 10);
    const TLevelGrid block(5, 5, 1);
    for (const auto& [left, top] : {std::pair{8, 0}, {0, 7}, {9, 9}, {0, 0}}) {
        TLevelGrid pasted = level;
        EXPECT_EQ(PasteTarget(level, block, left, top), PasteBlock(pasted, block, left, top));
    }
}

}  // namespace
}  // namespace lodeforge
