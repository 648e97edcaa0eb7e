#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "GridMatchers.h"
#include "document/ChangeHistory.h"

namespace lodeforge {
namespace {

using testkit::GridOf;

// A history on a level: each Change edits a copy and records it as the editor does.
struct THistoryOn {
    TLevelGrid Level;
    TChangeHistory History;
    std::vector<TLevelGrid> States;  // the level right after each entry, oldest first

    explicit THistoryOn(TLevelGrid level, std::size_t maxBytes = TChangeHistory::MaxBytes)
        : Level(std::move(level)), History(maxBytes) {
        History.Start("New Level");
        States.push_back(Level);
    }
    void Change(const char* what, const TGridRect& rect, TCell value) {
        const TLevelGrid before = Level;
        for (int c = rect.Left; c <= rect.Right; ++c) {
            for (int r = rect.Top; r <= rect.Bottom; ++r) {
                Level[c][r] = value;
            }
        }
        const std::vector<TGridRect> regions{rect};
        History.Add(what, CellChanges(before, Level, &regions));
        States.push_back(Level);
    }
};

TEST(CellChanges, KeepsTheChangedCellsOfTheRegionsEvenWhenTheyOverlap) {
    const TLevelGrid before = GridOf({"bbbb", "bbbb", "bbbb"});
    const TLevelGrid after = GridOf({"bcbb", "bccb", "bbbb"});
    // Overlapping, out of order, and reaching past the level.
    const std::vector<TGridRect> regions{{1, 1, 9, 9}, {0, 0, 2, 1}, {2, 1, 2, 1}};
    const THistoryEntry change = CellChanges(before, after, &regions);
    EXPECT_EQ(change.CellsChanged, 3);
    std::vector<std::pair<int, int>> cells;
    VisitCells(change, [&](int column, int row, TCell was, TCell is) {
        EXPECT_EQ(was, before[column][row]);
        EXPECT_EQ(is, after[column][row]);
        if (was != is) {
            cells.emplace_back(column, row);
        }
    });
    // Every changed cell once (a stretch mostly changed is kept whole, its few unchanged cells
    // with it).
    EXPECT_EQ(cells, (std::vector<std::pair<int, int>>{{1, 0}, {1, 1}, {2, 1}}));

    // Null regions: every stored cell; a cell outside the regions is not seen.
    EXPECT_EQ(CellChanges(before, after, nullptr).CellsChanged, 3);
    const std::vector<TGridRect> elsewhere{{3, 0, 3, 2}};
    EXPECT_EQ(CellChanges(before, after, &elsewhere).CellsChanged, 0);
}

// Single cells by the dozen (a single-instance tile's emptied copies and its placed cell), in
// order but for a repeated cell and a last one out of order, each changed cell kept once.
TEST(CellChanges, SingleCellsInOrderButForAFewAreEachKeptOnce) {
    TLevelGrid before(30, 30, 12);
    TLevelGrid after = before;
    std::vector<TGridRect> regions;
    for (int row = 0; row < 30; row += 3) {
        after[4][row] = EmptyCell;
        regions.push_back({4, row, 4, row});
        if (row == 9) {
            regions.push_back({4, row, 4, row});  // reported twice
        }
    }
    after[4][4] = 1;  // between two emptied cells: inside their joined run
    after[20][5] = 1;
    regions.push_back({4, 4, 4, 4});
    regions.push_back({20, 5, 20, 5});
    regions.push_back({4, 4, 4, 4});
    const THistoryEntry change = CellChanges(before, after, &regions);
    EXPECT_EQ(change.CellsChanged, 12);
    int changed = 0;
    std::vector<std::pair<int, int>> seen;
    VisitCells(change, [&](int column, int row, TCell was, TCell is) {
        EXPECT_EQ(was, before[column][row]);
        EXPECT_EQ(is, after[column][row]);
        changed += was != is;
        seen.emplace_back(column, row);
    });
    EXPECT_EQ(changed, 12);
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());  // no cell twice
}

// Changes far apart in a long column are kept apart: the cells between are not held.
TEST(CellChanges, HoldsTheChangedCellsNotTheLevel) {
    TLevelGrid before(1000, 1000);
    TLevelGrid after = before;
    after[500][3] = 1;
    after[500][900] = 1;
    const THistoryEntry change = CellChanges(before, after, nullptr);
    EXPECT_EQ(change.CellsChanged, 2);
    EXPECT_LE(change.Before.size(), 2u);
    EXPECT_LT(change.Bytes(), 1024u);
}

TEST(ChangeHistory, ReturnsToTheStateRightAfterAnyEntry) {
    THistoryOn on(TLevelGrid(30, 30));
    std::mt19937 random(5);
    for (int i = 0; i < 40; ++i) {
        const int left = static_cast<int>(random() % 25);
        const int top = static_cast<int>(random() % 25);
        on.Change("Place",
                  {left, top, left + static_cast<int>(random() % 5),
                   top + static_cast<int>(random() % 5)},
                  static_cast<TCell>(random() % 35) - 1);
    }
    ASSERT_EQ(on.History.Count(), 41);
    for (int index = 0; index < on.History.Count(); ++index) {
        TLevelGrid level = on.Level;
        on.History.ReturnTo(level, index);
        EXPECT_EQ(level, on.States[on.States.size() - 1 - static_cast<std::size_t>(index)])
            << "entry " << index;
    }
}

TEST(ChangeHistory, NewestFirstWithWhatHowManyAndWhen) {
    THistoryOn on(TLevelGrid(10, 10));
    int tick = 0;
    on.History.SetClock(
        [&] { return std::chrono::system_clock::time_point(std::chrono::seconds(++tick)); });
    on.Change("Place Wooden Crate", {0, 0, 2, 1}, 1);
    on.Change("Clear", {1, 0, 1, 0}, EmptyCell);
    ASSERT_EQ(on.History.Count(), 3);
    EXPECT_EQ(on.History.Newest(0).What, "Clear");
    EXPECT_EQ(on.History.Newest(0).CellsChanged, 1);
    EXPECT_EQ(on.History.Newest(1).What, "Place Wooden Crate");
    EXPECT_EQ(on.History.Newest(1).CellsChanged, 6);
    EXPECT_EQ(on.History.Newest(2).What, "New Level");
    EXPECT_GT(on.History.Newest(0).When, on.History.Newest(1).When);

    on.History.Start("Open");  // a new history: nothing of the old one
    EXPECT_EQ(on.History.Count(), 1);
    EXPECT_EQ(on.History.Newest(0).What, "Open");
    EXPECT_EQ(on.History.Newest(0).CellsChanged, 0);
}

TEST(ChangeHistory, HoldsAtMostAHundredEntriesOldestDroppedFirst) {
    THistoryOn on(TLevelGrid(20, 20));
    for (int i = 0; i < 150; ++i) {
        on.Change(i % 2 == 0 ? "even" : "odd", {i % 20, 0, i % 20, 19}, static_cast<TCell>(i % 30));
    }
    ASSERT_EQ(on.History.Count(), 100);
    EXPECT_EQ(on.History.Newest(0).What, "odd");  // the 150th
    // The oldest held can still be returned to.
    TLevelGrid level = on.Level;
    on.History.ReturnTo(level, 99);
    EXPECT_EQ(level, on.States[on.States.size() - 100]);
}

TEST(ChangeHistory, HoldsAtMostItsMemoryOldestDroppedFirst) {
    // Each whole-level change of a 200 x 200 level keeps 80,000 cells (before and after).
    constexpr std::size_t cap = 300'000;
    THistoryOn on(TLevelGrid(200, 200), cap);
    for (int i = 0; i < 10; ++i) {
        on.Change("Fill", {0, 0, 199, 199}, static_cast<TCell>(i));
        EXPECT_LE(on.History.Bytes(), cap);
    }
    // Three changes fit, and the oldest held needs no cells of its own: four entries.
    EXPECT_EQ(on.History.Count(), 4);
    TLevelGrid level = on.Level;
    on.History.ReturnTo(level, 3);
    EXPECT_EQ(level, on.States[on.States.size() - 4]);

    // The default cap is 64 MiB.
    EXPECT_EQ(TChangeHistory::MaxBytes, std::size_t{64} * 1024 * 1024);
}

// A change larger than the cap leaves itself alone, as the oldest, holding no cells.
TEST(ChangeHistory, AChangeLargerThanTheCapStaysWithoutItsCells) {
    THistoryOn on(TLevelGrid(100, 100), 1000);
    on.Change("Fill", {0, 0, 99, 99}, 1);
    EXPECT_EQ(on.History.Count(), 1);
    EXPECT_EQ(on.History.Newest(0).What, "Fill");
    EXPECT_EQ(on.History.Newest(0).CellsChanged, 10'000);
    EXPECT_LE(on.History.Bytes(), 1000u);
}

}  // namespace
}  // namespace lodeforge
