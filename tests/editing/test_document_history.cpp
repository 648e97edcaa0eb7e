// The level document's history, replace and tile counts: what each command records, returning
// to an earlier state, and the counts kept from the changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

#include "GridMatchers.h"
#include "document/Palette.h"
#include "editing/LevelDocument.h"

namespace lodeforge {
namespace {

using testkit::CountOf;

std::vector<std::string> Listed(const TLevelDocument& document) {
    std::vector<std::string> entries;
    for (int i = 0; i < document.History().Count(); ++i) {
        const THistoryEntry& entry = document.History().Newest(i);
        entries.push_back(entry.What + " " + std::to_string(entry.CellsChanged));
    }
    return entries;
}

TMapFile SmallMap() {
    return ReadMapFile(
        "cave\r\nterrain 1\r\nbackground 1\r\nwater clear\r\n"
        "bb  \r\nb   \r\n",
        "m.txt");
}

TEST(DocumentHistory, EveryCommandThatTakesTheSnapshotAndUndoAndRedoIsRecorded) {
    TLevelDocument document;
    document.NewLevel({0, 0, 0, 0}, {0, 0});
    document.TakeUndoSnapshot();  // New Level's own step: no entry of its own
    document.PlaceTile({0, 0, 2, 1}, tile::WoodenCrate);
    document.Copy({0, 0, 1, 1});  // takes no snapshot: no entry
    document.Clear({1, 1, 5, 5});
    document.Paste({10, 10, 10, 10});
    document.Undo();
    document.Redo();
    document.SetWidth(50);  // no entry either
    document.PlaceTile({3, 3, 3, 3}, tile::HeartCrate);
    document.ReplaceTile({0, 0, 39, 39}, tile::WoodenCrate, -1);
    document.Clear({0, 0, 0, 0}, "Cut");  // empty already: a change of no cell, named as Cut
    EXPECT_EQ(Listed(document),
              (std::vector<std::string>{
                  "Cut: 0 cells 0", "Replace: Wooden Crate by empty, 8 cells 8",
                  "Place: Heart Crate, 1 cell from Column 3, Row 3 1", "Redo: 4 cells 4",
                  "Undo: 4 cells 4", "Paste: 4 cells from Column 10, Row 10 4", "Clear: 2 cells 2",
                  "Place: Wooden Crate, 6 cells from Column 0, Row 0 6", "New Level 0"}));

    document.NewLevel({0, 0, 0, 0}, {0, 0});
    EXPECT_EQ(Listed(document), (std::vector<std::string>{"New Level 0"}));
    document.PlaceTile({0, 0, 0, 0}, 3);
    document.LoadMap(SmallMap(), TLevelProperties{}, {0, 0, 0, 0}, {0, 0});
    EXPECT_EQ(Listed(document), (std::vector<std::string>{"Open 0"}));
}

// The painting tools go in through the same place: a stroke is one entry when it ends (or when
// another command begins), a rectangle or a fill one at once, a gesture that changes nothing none.
TEST(DocumentHistory, EachGestureOfThePaintingToolsIsOneEntry) {
    TLevelDocument document;
    document.NewLevel({0, 0, 0, 0}, {0, 0});
    document.BeginBrush({1, 1}, tile::WoodenCrate);
    document.ContinueStroke({{2, 1}, {3, 1}});
    document.ContinueStroke({{3, 2}});
    EXPECT_EQ(Listed(document), (std::vector<std::string>{"New Level 0"}));  // still drawn
    document.EndStroke();
    document.PaintRectangle({10, 10, 12, 11}, tile::SteelCrate);
    document.PaintRectangle({10, 10, 12, 11}, tile::SteelCrate);  // changes nothing
    document.Fill({0, 0}, tile::Treasure, 40, 40);
    document.BeginEraser({2, 1});
    document.ContinueStroke({{3, 1}});
    document.Undo();  // ends the stroke, which goes in first
    EXPECT_EQ(Listed(document),
              (std::vector<std::string>{"Undo: 2 cells 2", "Eraser: 2 cells from Column 2, Row 1 2",
                                        "Fill: Treasure, 1,590 cells from Column 0, Row 0 1590",
                                        "Rectangle: Steel Crate, 6 cells from Column 10, Row 10 6",
                                        "Brush: Wooden Crate, 4 cells from Column 1, Row 1 4",
                                        "New Level 0"}));
    // A return names the entries as listed.
    document.ReturnTo(4);
    EXPECT_EQ(document.History().Newest(0).What,
              "Return to Brush: Wooden Crate, 4 cells from Column 1, Row 1");
    EXPECT_EQ(CountOf(document.Level(), tile::WoodenCrate), 4);
    EXPECT_EQ(CountOf(document.Level(), tile::SteelCrate), 0);
}

TEST(DocumentHistory, AReturnRestoresCellValuesOnlyAndIsAChangeOfItsOwn) {
    TLevelDocument document;
    document.NewLevel({0, 0, 0, 0}, {0, 0});
    document.PlaceTile({0, 0, 3, 3}, tile::WoodenCrate);
    const TLevelGrid afterPlace = document.Level();
    document.PlaceTile({2, 2, 5, 5}, tile::SteelCrate);
    document.SetWidth(60);  // the shape changes after the entry
    document.PlaceTile({50, 0, 55, 0}, tile::Treasure);
    const TLevelGrid beforeReturn = document.Level();

    const TLevelChange change = document.ReturnTo(2);  // "Place: Wooden Crate, ..."
    EXPECT_TRUE(change.AllCells);
    EXPECT_EQ(change.Undo, (TUndoAvailability{true, false}));
    EXPECT_EQ(document.Level().ColumnCount(), 60);  // the shape stays
    for (int column = 0; column < 60; ++column) {
        for (int row = 0; row < 40; ++row) {
            const TCell expected = column < 40 ? afterPlace[column][row] : EmptyCell;
            ASSERT_EQ(document.Level()[column][row], expected) << column << ", " << row;
        }
    }
    EXPECT_EQ(document.UndoLevel(), beforeReturn);  // the snapshot, taken first
    EXPECT_EQ(document.History().Newest(0).What,
              "Return to Place: Wooden Crate, 16 cells from Column 0, Row 0");
    // The steel crates' 16 cells (4 of them back to wooden crates) and the 6 treasures.
    EXPECT_EQ(document.History().Newest(0).CellsChanged, 16 + 6);

    // One-step Undo and Redo as before: Undo brings back the level before the return.
    document.Undo();
    EXPECT_EQ(document.Level(), beforeReturn);
    document.Redo();
    EXPECT_EQ(CountOf(document.Level(), tile::SteelCrate), 0);

    // Returning to the start of the history, past the return itself.
    document.ReturnTo(document.History().Count() - 1);
    EXPECT_EQ(document.Level(), TLevelGrid(60, 40));
    // An index the history does not hold changes nothing.
    EXPECT_EQ(document.ReturnTo(document.History().Count()), TLevelChange{});
}

// The cells that differ in a change, each with its values before and after.
std::vector<std::array<int, 4>> Differing(const THistoryEntry& change) {
    std::vector<std::array<int, 4>> cells;
    VisitCells(change, [&](int column, int row, TCell before, TCell after) {
        if (before != after) {
            cells.push_back({column, row, before, after});
        }
    });
    std::sort(cells.begin(), cells.end());
    return cells;
}

// A fill's entry is made from the stretches it filled: it must hold exactly what comparing the
// whole level with the snapshot finds, and take the level back.
TEST(DocumentHistory, AFillIsRecordedAsTheCellsItChanged) {
    std::mt19937 random(5);
    // Walls of two crates in a maze of empty cells, so that the fills run round corners.
    std::string text = "maze\r\nterrain 1\r\nbackground 1\r\nwater clear\r\n";
    for (int row = 0; row < 40; ++row) {
        for (int column = 0; column < 70; ++column) {
            const int pick = std::uniform_int_distribution<int>(0, 9)(random);
            text += pick == 0 ? 'x' : pick == 1 ? '+' : ' ';
        }
        text += "\r\n";
    }
    TLevelDocument document;
    document.LoadMap(ReadMapFile(text, "maze.txt"), TLevelProperties{}, {0, 0, 0, 0}, {0, 0});
    const TLevelGrid maze = document.Level();
    ASSERT_EQ(maze.ColumnCount(), 70);
    document.KeepTileCounts(true);
    document.TileCounts();
    for (int fill = 0; fill < 60; ++fill) {
        const TLevelGrid before = document.Level();
        const TCellPos cell{std::uniform_int_distribution<int>(0, 69)(random),
                            std::uniform_int_distribution<int>(0, 39)(random)};
        const int count = document.History().Count();
        document.Fill(cell, fill % 3 == 0 ? -1 : tile::Treasure + fill % 3, 60, 35);
        if (document.History().Count() == count) {
            continue;  // the cell held that tile already
        }
        const THistoryEntry& entry = document.History().Newest(0);
        const THistoryEntry compared = CellChanges(before, document.Level(), nullptr);
        ASSERT_EQ(Differing(entry), Differing(compared)) << "fill " << fill;
        EXPECT_EQ(entry.CellsChanged, compared.CellsChanged);
        TTileCounts fresh;
        fresh.Recount(document.Level(), 70, 40);  // as the fields show the map
        for (int position = -1; position < PaletteSize; ++position) {
            ASSERT_EQ(document.TileCounts().Count(position), fresh.Count(position));
        }
    }
    const TLevelGrid last = document.Level();
    document.ReturnTo(document.History().Count() - 1);  // every fill put back
    EXPECT_EQ(document.Level(), maze);
    document.ReturnTo(1);  // the return itself put back
    EXPECT_EQ(document.Level(), last);
}

// Undo and Redo record the cells they exchange from the change they take back, without
// comparing the grids: each entry must hold exactly what the comparison finds, after every kind
// of change, hidden cells included, and after a snapshot taken alone (nothing to take back).
TEST(DocumentHistory, UndoAndRedoRecordTheCellsTheyExchange) {
    struct TCase {
        const char* Name;
        void (*Change)(TLevelDocument&);
    };
    const TCase cases[] = {
        {"place",
         [](TLevelDocument& d) {
             d.PlaceTile({2, 2, 9, 5}, tile::SteelCrate);
         }},
        {"a single-instance tile, its hidden copy emptied",
         [](TLevelDocument& d) {
             d.PlaceTile({35, 3, 35, 3}, tile::HeartCrate);
             d.SetWidth(30);
             d.PlaceTile({1, 1, 1, 1}, tile::HeartCrate);
         }},
        {"clear",
         [](TLevelDocument& d) {
             d.Clear({0, 0, 39, 39});
         }},
        {"paste",
         [](TLevelDocument& d) {
             d.Copy({0, 0, 4, 4});
             d.Paste({30, 30, 30, 30});
         }},
        {"a brush stroke",
         [](TLevelDocument& d) {
             d.BeginBrush({3, 3}, tile::Treasure);
             d.ContinueStroke({{4, 3}, {5, 4}, {6, 4}});
             d.EndStroke();
         }},
        {"fill",
         [](TLevelDocument& d) {
             d.Fill({20, 20}, tile::Terrain, 40, 40);
         }},
        {"replace",
         [](TLevelDocument& d) {
             d.ReplaceTile({0, 0, 39, 39}, tile::WoodenCrate, -1);
         }},
        {"a return", [](TLevelDocument& d) { d.ReturnTo(d.History().Count() - 1); }},
        {"the snapshot alone", [](TLevelDocument& d) { d.TakeUndoSnapshot(); }},
        {"an Undo first", [](TLevelDocument& d) { d.Undo(); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TLevelDocument document;
        document.LoadMap(SmallMap(), TLevelProperties{}, {0, 0, 0, 0}, {0, 0});
        document.SetWidth(40);
        document.SetHeight(40);
        document.PlaceTile({0, 10, 39, 12}, tile::WoodenCrate);
        c.Change(document);
        for (int step = 0; step < 4; ++step) {
            const TLevelGrid before = document.Level();
            document.UndoState().UndoEnabled ? document.Undo() : document.Redo();
            const THistoryEntry& entry = document.History().Newest(0);
            const THistoryEntry compared = CellChanges(before, document.Level(), nullptr);
            ASSERT_EQ(Differing(entry), Differing(compared)) << "step " << step;
            EXPECT_EQ(entry.CellsChanged, compared.CellsChanged);
        }
    }
}

TEST(DocumentHistory, ReplaceIsOneChangeWithTheSingleInstanceRule) {
    TLevelDocument document;
    document.NewLevel({0, 0, 0, 0}, {0, 0});
    document.PlaceTile({0, 0, 0, 0}, tile::HeartCrate);
    document.PlaceTile({5, 5, 7, 6}, tile::SteelCrate);
    document.SetHeight(20);  // row 39 hidden
    const TLevelGrid before = document.Level();

    const TLevelChange change =
        document.ReplaceTile({0, 0, 39, 19}, tile::SteelCrate, tile::HeartCrate);
    EXPECT_EQ(document.Level()[5][5], TCell(tile::HeartCrate));
    EXPECT_EQ(CountOf(document.Level(), tile::HeartCrate), 1);
    EXPECT_EQ(CountOf(document.Level(), tile::SteelCrate), 0);
    // The area and the copy outside it are reported for repainting.
    EXPECT_EQ(change.Cells, (std::vector<TGridRect>{{0, 0, 39, 19}}));
    document.Undo();
    EXPECT_EQ(document.Level(), before);
}

TEST(DocumentHistory, TileCountsFollowEveryChange) {
    TLevelDocument document;
    document.NewLevel({0, 0, 0, 0}, {0, 0});
    document.KeepTileCounts(true);
    EXPECT_EQ(document.TileCounts().Count(-1), 1600);
    const auto expectFresh = [&](const char* after) {
        TTileCounts fresh;
        fresh.Recount(document.Level(), document.TileCounts().Columns(),
                      document.TileCounts().Rows());
        for (int position = -1; position < PaletteSize; ++position) {
            ASSERT_EQ(document.TileCounts().Count(position), fresh.Count(position))
                << after << ", position " << position;
        }
    };
    document.PlaceTile({0, 0, 9, 9}, tile::WoodenCrate);
    expectFresh("place");
    EXPECT_EQ(document.TileCounts().Count(tile::WoodenCrate), 100);
    document.SetWidth(5);
    expectFresh("narrowing");
    EXPECT_EQ(document.TileCounts().Count(tile::WoodenCrate), 50);
    document.PlaceTile({3, 3, 3, 3}, tile::HeartCrate);
    document.Undo();
    expectFresh("undo");
    document.Redo();
    document.SetWidth(70);
    document.SetHeight(25);
    expectFresh("resizing");
    document.ReplaceTile({0, 0, 69, 24}, -1, tile::SteelCrate);
    expectFresh("replace");
    document.ReturnTo(3);
    expectFresh("return");
    document.LoadMap(SmallMap(), TLevelProperties{}, {0, 0, 0, 0}, {0, 0});
    expectFresh("open");
    EXPECT_EQ(document.TileCounts().Count(tile::WoodenCrate), 3);
}

}  // namespace
}  // namespace lodeforge
