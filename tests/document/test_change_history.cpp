#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <tuple>
#include <vector>

#include "GridMatchers.h"
#include "document/ChangeHistory.h"
#include "document/TileCounts.h"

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
    // Sets the rectangle's cells to `value`, or, checkered, every other one to the next value
    // (so that neither side of the change is one value).
    void Change(const char* what, const TGridRect& rect, TCell value, bool checkered = false) {
        TLevelGrid after = Level;
        for (int c = rect.Left; c <= rect.Right; ++c) {
            for (int r = rect.Top; r <= rect.Bottom; ++r) {
                after[c][r] = static_cast<TCell>(value + (checkered ? (c + r) % 2 : 0));
            }
        }
        const std::vector<TGridRect> regions{rect};
        Record(what, std::move(after), &regions);
    }
    void Record(const char* what, TLevelGrid after, const std::vector<TGridRect>* regions) {
        const TLevelGrid before = std::move(Level);
        Level = std::move(after);
        History.Add(what, CellChanges(before, Level, regions, History.Spare()));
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

// Single cells reported one by one (a single-instance tile's emptied copies, and the cell it went
// to) are kept as scattered cells where they changed alike: the change reads, counts, returns and
// moves tile counts exactly as the change found by comparing the whole level does.
struct TSingleCellsCase {
    const char* Name;
    // Cells of column 5 changed to other values among the emptied copies, listed with them.
    std::vector<int> OtherRows;
    bool PlacedOnACopy;    // the tile goes back into one of its emptied copies
    bool OutOfLevel;       // one listed cell lies past the stored level
    bool Repeated;         // two cells listed again at the end, out of order
    bool Vouched = false;  // told that the copies went from the tile to empty, not read
};

void PrintTo(const TSingleCellsCase& c, std::ostream* out) {
    *out << c.Name;
}

class SingleCells : public testing::TestWithParam<TSingleCellsCase> {};

TEST_P(SingleCells, KeptAsTheWholeLevelComparedKeepsThem) {
    const TSingleCellsCase& c = GetParam();
    constexpr TCell tile = 11;
    TLevelGrid before(40, 60);
    std::mt19937 random(3);
    for (int column = 0; column < 40; ++column) {
        for (int row = 0; row < 60; ++row) {
            before[column][row] = static_cast<TCell>(random() % 10);
        }
    }
    for (int row = 0; row < 60; row += 3) {
        before[5][row] = tile;  // copies close together, as a join of runs would take them
        before[(row * 7) % 40][row] = tile;
    }
    TLevelGrid after = before;
    std::vector<TCellPos> cells;
    for (int column = 0; column < 40; ++column) {
        for (int row = 0; row < 60; ++row) {
            const bool other = column == 5 && std::find(c.OtherRows.begin(), c.OtherRows.end(),
                                                        row) != c.OtherRows.end();
            if (before[column][row] == tile || other) {
                after[column][row] = other ? static_cast<TCell>(tile + 1) : EmptyCell;
                cells.push_back({column, row});
            }
        }
    }
    if (c.OutOfLevel) {
        cells.push_back({45, 0});
    }
    if (c.Repeated) {
        cells.push_back(cells[3]);
        cells.push_back(cells[0]);
    }
    const TCellPos placed = c.PlacedOnACopy ? TCellPos{5, 9} : TCellPos{20, 1};
    after[placed.Column][placed.Row] = tile;
    const std::vector<TGridRect> regions{{placed.Column, placed.Row, placed.Column, placed.Row}};

    const std::optional<TCell> emptiedFrom =
        c.Vouched ? std::optional<TCell>(tile) : std::optional<TCell>();
    const THistoryEntry kept = CellChanges(before, after, &regions, {}, cells, emptiedFrom);
    const THistoryEntry plain = CellChanges(before, after, nullptr);
    if (c.Vouched) {  // what the cells' look keeps, without it
        const THistoryEntry looked = CellChanges(before, after, &regions, {}, cells);
        EXPECT_EQ(kept.Scattered, looked.Scattered);
        EXPECT_EQ(kept.ScatteredBefore, looked.ScatteredBefore);
        EXPECT_EQ(kept.ScatteredAfter, looked.ScatteredAfter);
        EXPECT_EQ(kept.Before, looked.Before);
        EXPECT_EQ(kept.After, looked.After);
        EXPECT_EQ(kept.Runs.size(), looked.Runs.size());
    }
    EXPECT_EQ(kept.CellsChanged, plain.CellsChanged);
    const auto changedCells = [](const THistoryEntry& change) {
        std::vector<std::tuple<int, int, int, int>> changed;
        VisitCells(change, [&](int column, int row, TCell was, TCell is) {
            if (was != is) {
                changed.emplace_back(column, row, was, is);
            }
        });
        std::sort(changed.begin(), changed.end());
        return changed;
    };
    EXPECT_EQ(changedCells(kept), changedCells(plain));
    std::vector<std::pair<int, int>> visited;
    VisitCells(kept, [&](int column, int row, TCell was, TCell is) {
        EXPECT_EQ(was, before[column][row]);
        EXPECT_EQ(is, after[column][row]);
        visited.emplace_back(column, row);
    });
    std::sort(visited.begin(), visited.end());
    EXPECT_EQ(std::adjacent_find(visited.begin(), visited.end()), visited.end());  // once each
    if (!c.OutOfLevel && !c.Repeated) {
        EXPECT_GE(kept.Scattered.size(), cells.size() - c.OtherRows.size() - 1);
        EXPECT_LT(kept.Bytes(), plain.Bytes());
    }

    TTileCounts counts;
    counts.Recount(before, 30, 50);  // part of the level counted
    counts.Apply(kept);
    TTileCounts recounted;
    recounted.Recount(after, 30, 50);
    for (int position = -1; position < PaletteSize; ++position) {
        EXPECT_EQ(counts.Count(position), recounted.Count(position)) << "position " << position;
    }

    THistoryOn on(before);
    on.History.Add("Place",
                   CellChanges(before, after, &regions, on.History.Spare(), cells, emptiedFrom));
    TLevelGrid level = after;
    on.History.ReturnTo(level, 1);
    EXPECT_EQ(level, before);
}

INSTANTIATE_TEST_SUITE_P(
    CellChanges, SingleCells,
    testing::Values(TSingleCellsCase{"EmptiedCopies", {}, false, false, false},
                    TSingleCellsCase{"PlacedOnACopy", {}, true, false, false},
                    TSingleCellsCase{
                        "OtherChangesAmongThem", {4, 7, 8, 10, 13, 59}, false, false, false},
                    TSingleCellsCase{"ACellPastTheLevel", {7}, false, true, false},
                    TSingleCellsCase{"CellsListedAgain", {7}, false, false, true},
                    TSingleCellsCase{"VouchedEmptiedCopies", {}, false, false, false, true},
                    TSingleCellsCase{"VouchedPlacedOnACopy", {}, true, false, false, true},
                    TSingleCellsCase{"VouchedWithACellPastTheLevel", {}, false, true, false, true},
                    TSingleCellsCase{"VouchedAndListedAgain", {}, true, false, true, true}),
    [](const testing::TestParamInfo<TSingleCellsCase>& info) { return info.param.Name; });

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
    // Each whole-level change of a 200 x 200 level keeps 80,000 cells (before and after):
    // checkered, neither side is one value.
    constexpr std::size_t cap = 300'000;
    THistoryOn on(TLevelGrid(200, 200), cap);
    for (int i = 0; i < 10; ++i) {
        on.Change("Fill", {0, 0, 199, 199}, static_cast<TCell>(2 * i), true);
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
    on.Change("Fill", {0, 0, 99, 99}, 1, true);
    EXPECT_EQ(on.History.Count(), 1);
    EXPECT_EQ(on.History.Newest(0).What, "Fill");
    EXPECT_EQ(on.History.Newest(0).CellsChanged, 10'000);
    EXPECT_LE(on.History.Bytes(), 1000u);
}

// A side of a run whose cells all hold one value (a fill's tile, the one tile it replaced) is
// kept as that value: a fill of a whole level of one tile keeps two cells a column, and one over
// mixed cells keeps their column of "before" and one "after". Returns go through such entries,
// and through runs kept cell by cell beside them in the same column, to every state.
TEST(ChangeHistory, KeepsASideOfOneValueAsThatValueAndReturnsAcrossIt) {
    constexpr int side = 300;
    THistoryOn on(TLevelGrid(side, side, 5));
    on.Change("Fill", {0, 0, side - 1, side - 1}, 7);  // one tile over one tile
    const THistoryEntry& fill = on.History.Newest(0);
    EXPECT_EQ(fill.CellsChanged, side * side);
    EXPECT_EQ(fill.Before.size(), static_cast<std::size_t>(side));
    EXPECT_EQ(fill.After.size(), static_cast<std::size_t>(side));
    EXPECT_LT(fill.Bytes(), 16'384u);

    // Mixed cells under a rectangle: "before" cell by cell, "after" one value a column.
    std::mt19937 random(9);
    TLevelGrid mixed = on.Level;
    for (int c = 0; c < side; ++c) {
        for (int r = 0; r < side; ++r) {
            if (random() % 3 == 0) {
                mixed[c][r] = static_cast<TCell>(random() % 30);
            }
        }
    }
    on.Record("Random", std::move(mixed), nullptr);
    on.Change("Rectangle", {10, 20, 109, 219}, 3);
    const THistoryEntry& rectangle = on.History.Newest(0);
    EXPECT_EQ(rectangle.Before.size(), 100u * 200u);
    EXPECT_EQ(rectangle.After.size(), 100u);

    // A run of one value beside cells changed a few rows away (which would join a run kept cell
    // by cell), and an Undo-like change of every stored cell back to one tile.
    TLevelGrid near = on.Level;
    for (int r = 50; r < 150; ++r) {
        near[40][r] = 9;
    }
    near[40][152] = 1;
    near[40][47] = 2;
    const std::vector<TGridRect> regions{{40, 47, 40, 47}, {40, 50, 40, 149}, {40, 152, 40, 152}};
    on.Record("Near", std::move(near), &regions);
    on.Record("Back", TLevelGrid(side, side, 5), nullptr);
    on.Change("Small", {1, 1, 3, 2}, 4);

    for (int index = 0; index < on.History.Count(); ++index) {
        TLevelGrid level = on.Level;
        on.History.ReturnTo(level, index);
        EXPECT_EQ(level, on.States[on.States.size() - 1 - static_cast<std::size_t>(index)])
            << "entry " << index;
        // Every kept cell reads back as it was before and after its change.
        if (index + 1 < on.History.Count()) {
            const TLevelGrid& before =
                on.States[on.States.size() - 2 - static_cast<std::size_t>(index)];
            const TLevelGrid& after =
                on.States[on.States.size() - 1 - static_cast<std::size_t>(index)];
            long long changed = 0;
            VisitCells(on.History.Newest(index), [&](int column, int row, TCell was, TCell is) {
                ASSERT_EQ(was, before[column][row]) << column << "," << row;
                ASSERT_EQ(is, after[column][row]) << column << "," << row;
                changed += was != is;
            });
            EXPECT_EQ(changed, on.History.Newest(index).CellsChanged) << "entry " << index;
        }
    }
}

}  // namespace
}  // namespace lodeforge
