/*
 * Checks one-step undo, in which the level and a single snapshot swap cells. A snapshot taken
 * before an edit keeps the old state and enables undo; undo exchanges the two, which leaves the
 * edited state in the snapshot for redo to exchange back. The next snapshot overwrites that state
 * and so ends the redo.
 */
#include <gtest/gtest.h>

#include "GridMatchers.h"
#include "document/CellEditing.h"
#include "document/UndoSnapshot.h"

namespace lodeforge {
namespace {

using testkit::GridOf;

class UndoTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetLevel(level, snapshot);
        TakeUndoSnapshot(level, snapshot, state);
    }
    // An edit as the window does it: snapshot first, then the change.
    void Fill(TGridRect rect, int position) {
        // Taken after the change, the snapshot would equal the level and undo would swap identical
        // cells.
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
    // SetUp has already taken a snapshot, so undo is available before any edit.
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
    // Both grids grow to 50 columns, so undo removes the crate but not the new width.
    ChangeLevelWidth(level, snapshot, 50);
    UndoLevel(level, snapshot, state);
    EXPECT_EQ(level, TLevelGrid(50, 40));
    EXPECT_TRUE(SameShape(level, snapshot));
}

TEST_F(UndoTest, UndoAfterNarrowingAlsoExchangesHiddenCells) {
    // Columns 35 to 39 are hidden at width 30 but still stored, so the exchange reaches them.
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
    // The grids are 3 x 2 and 2 x 3, so the common 2 x 2 cells swap; the level's column 2 and the
    // snapshot's row 2 stay.
    ExchangeWithSnapshot(level, snapshot);
    EXPECT_EQ(level, GridOf({"ddc", "ddc"}));
    EXPECT_EQ(snapshot, GridOf({"ab", "ab", "dd"}));
}

TEST(UndoSnapshotCopy, TakesTheLevelsShapeDroppingSurplusColumns) {
    TLevelGrid level = GridOf({"ab", "cd"});
    TLevelGrid snapshot(5, 7, 4);
    TUndoAvailability state;
    // Unlike the exchange, this takes over the shape too: the 5 x 7 snapshot becomes 2 x 2.
    TakeUndoSnapshot(level, snapshot, state);
    EXPECT_EQ(snapshot, level);
}

}  // namespace
}  // namespace lodeforge
