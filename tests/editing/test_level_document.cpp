#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "GridMatchers.h"
#include "document/Palette.h"
#include "editing/LevelDocument.h"

namespace lodeforge {

// Readable failures: a change as the members it holds.
void PrintTo(const TLevelChange& change, std::ostream* out) {
    const auto rect = [&](const TGridRect& r) {
        *out << "(" << r.Left << "," << r.Top << ")-(" << r.Right << "," << r.Bottom << ") ";
    };
    *out << "{ ";
    if (change.AllCells) {
        *out << "all cells ";
    }
    for (const TCellPos& cell : change.Emptied) {
        *out << "emptied ";
        rect({cell.Column, cell.Row, cell.Column, cell.Row});
    }
    for (const TGridRect& cells : change.Cells) {
        rect(cells);
    }
    if (change.Selection) {
        *out << "selection ";
        rect(*change.Selection);
    }
    if (change.ColumnCount) {
        *out << "columns " << *change.ColumnCount << " ";
    }
    if (change.RowCount) {
        *out << "rows " << *change.RowCount << " ";
    }
    if (change.Undo) {
        *out << "undo " << change.Undo->UndoEnabled << " redo " << change.Undo->RedoEnabled << " ";
    }
    if (change.PasteEnabled) {
        *out << "paste " << *change.PasteEnabled << " ";
    }
    *out << "}";
}

namespace {

using testkit::CountOf;
using testkit::GridOf;

constexpr TUndoAvailability UndoOn{true, false};
constexpr TUndoAvailability RedoOn{false, true};
constexpr int HeartCrate = tile::HeartCrate;

TGridRect Cell(int column, int row) {
    return {column, row, column, row};
}

TLevelChange CellsChanged(std::vector<TGridRect> cells, std::optional<TUndoAvailability> undo) {
    TLevelChange change;
    change.Cells = std::move(cells);
    change.Undo = undo;
    return change;
}

// A single-instance tile placed: its former copies emptied, then the cell it went to.
TLevelChange Placed(std::vector<TCellPos> emptied, const TGridRect& placed) {
    TLevelChange change = CellsChanged({placed}, UndoOn);
    change.Emptied = std::move(emptied);
    return change;
}

TLevelChange AllChanged(std::optional<TUndoAvailability> undo) {
    TLevelChange change;
    change.AllCells = true;
    change.Undo = undo;
    return change;
}

TEST(LevelDocument, EditsTakeTheSnapshotFirstAndReportTheCellsTheyChanged) {
    TLevelDocument document;
    const TGridRect block{2, 3, 4, 5};
    EXPECT_EQ(document.PlaceTile(block, 1), CellsChanged({block}, UndoOn));
    EXPECT_EQ(document.Level()[4][5], TCell{1});
    EXPECT_EQ(document.UndoLevel(), TLevelGrid(40, 40));  // the level before the fill

    EXPECT_EQ(document.Clear(TGridRect{3, 3, 3, 3}), CellsChanged({Cell(3, 3)}, UndoOn));
    EXPECT_EQ(document.Level()[3][3], EmptyCell);
    EXPECT_EQ(document.UndoLevel()[3][3], TCell{1});

    // Nothing chosen fills the selection with empty cells, like any fill.
    EXPECT_EQ(document.PlaceTile(block, -1), CellsChanged({block}, UndoOn));
    EXPECT_EQ(CountOf(document.Level(), EmptyCell), 40 * 40);
}

TEST(LevelDocument, ASingleInstanceTileReportsEveryCopyItEmptiedThenThePlacedCell) {
    TLevelDocument document;
    // Copies inside the selection, outside it and in hidden columns past a narrowed width.
    document.Copy(Cell(0, 0));
    document.PlaceTile(Cell(5, 5), HeartCrate);
    document.Copy(Cell(5, 5));
    for (const TGridRect& target : {Cell(1, 1), Cell(2, 1), Cell(39, 0)}) {
        document.Paste(target);
    }
    document.SetWidth(30);
    const TLevelChange change = document.PlaceTile(TGridRect{1, 1, 3, 2}, HeartCrate);
    EXPECT_EQ(change, Placed({{1, 1}, {2, 1}, {5, 5}, {39, 0}}, Cell(1, 1)));
    EXPECT_EQ(CountOf(document.Level(), HeartCrate), 1);
    EXPECT_EQ(document.Level()[1][1], TCell{HeartCrate});
}

TEST(LevelDocument, CopyAndPasteCarryABlockAndPasteMovesTheSelectionToIt) {
    TLevelDocument document;
    // Paste is unavailable before the first Copy: no snapshot either.
    EXPECT_EQ(document.Paste(Cell(0, 0)), TLevelChange{});
    EXPECT_EQ(document.UndoState(), TUndoAvailability{});

    document.PlaceTile(TGridRect{0, 0, 4, 4}, 2);
    TLevelChange copied;
    copied.PasteEnabled = true;
    EXPECT_EQ(document.Copy(TGridRect{0, 0, 4, 4}), copied);  // no snapshot, no cells
    EXPECT_EQ(document.ClipBlock(), TLevelGrid(5, 5, 2));
    EXPECT_TRUE(document.PasteEnabled());
    document.Undo();
    EXPECT_EQ(document.UndoState(), RedoOn);

    // Cut off at the stored extent: from column 38 only two block columns fit.
    TLevelChange pasted = CellsChanged({TGridRect{38, 10, 39, 14}}, UndoOn);
    pasted.Selection = TGridRect{38, 10, 39, 14};
    EXPECT_EQ(document.Paste(TGridRect{38, 10, 39, 20}), pasted);
    EXPECT_EQ(CountOf(document.Level(), 2), 10);

    // A target past the stored extent writes nothing and keeps the selection; the snapshot
    // is still taken.
    EXPECT_EQ(document.Paste(Cell(40, 0)), CellsChanged({}, UndoOn));
    // The block outlives a new level.
    document.NewLevel(Cell(0, 0), {0, 0});
    EXPECT_TRUE(document.PasteEnabled());
    EXPECT_EQ(document.ClipBlock(), TLevelGrid(5, 5, 2));
}

TEST(LevelDocument, UndoAndRedoExchangeTheWholeLevelOnlyWhileAvailable) {
    TLevelDocument document;
    EXPECT_EQ(document.Undo(), TLevelChange{});  // no snapshot yet
    EXPECT_EQ(document.Redo(), TLevelChange{});
    EXPECT_EQ(document.TakeUndoSnapshot(), CellsChanged({}, UndoOn));
    document.PlaceTile(Cell(0, 0), 1);
    EXPECT_EQ(document.Redo(), TLevelChange{});
    EXPECT_EQ(document.Undo(), AllChanged(RedoOn));
    EXPECT_EQ(document.Level()[0][0], EmptyCell);
    EXPECT_EQ(document.Undo(), TLevelChange{});
    EXPECT_EQ(document.Redo(), AllChanged(UndoOn));
    EXPECT_EQ(document.Level()[0][0], TCell{1});
}

TEST(LevelDocument, WidthAndHeightReportTheCountToShowUnlessIgnored) {
    const struct {
        int value;
        std::optional<int> count;
        int stored;  // the stored width or height afterwards
    } cases[] = {{50, 50, 50}, {30, 30, 40},    {20, 20, 40}, {0, {}, 40},
                 {-5, {}, 40}, {65536, {}, 40}, {1, 1, 40}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        TLevelDocument document;
        const std::string past =
            c.value > 65535 ? " 65,536 refused: the level can be at most 65,535 cells " : "";
        TLevelChange columns;
        columns.ColumnCount = c.count;
        columns.Notice = past.empty() ? "" : "Width" + past + "wide";
        EXPECT_EQ(document.SetWidth(c.value), columns) << c.value;
        EXPECT_EQ(document.Level().ColumnCount(), c.stored) << c.value;
        TLevelChange rows;
        rows.RowCount = c.count;
        rows.Notice = past.empty() ? "" : "Height" + past + "high";
        EXPECT_EQ(document.SetHeight(c.value), rows) << c.value;
        EXPECT_EQ(document.Level().StoredHeight(), c.stored) << c.value;
        EXPECT_TRUE(SameShape(document.Level(), document.UndoLevel())) << c.value;
    }
}

TEST(LevelDocument, NewLevelDiscardsTheLevelAndItsHiddenCellsAndTakesItsSnapshot) {
    TLevelDocument document;
    document.SetWidth(60);
    document.PlaceTile(TGridRect{0, 0, 59, 39}, 1);
    document.Undo();
    document.SetWidth(30);
    document.SetHeight(70);
    TLevelChange fresh = AllChanged(UndoOn);
    fresh.ColumnCount = 40;
    fresh.RowCount = 40;
    fresh.Selection = Cell(29, 39);  // the counts change: the current cell, moved inside them
    const TWholeLevelChange change = document.NewLevel(TGridRect{3, 45, 29, 69}, {29, 69});
    EXPECT_EQ(change.Change, fresh);
    EXPECT_EQ(document.Level(), TLevelGrid(40, 40));
    EXPECT_EQ(document.UndoLevel(), TLevelGrid(40, 40));
    EXPECT_EQ(document.UndoState(), UndoOn);
    EXPECT_EQ(document.Width(), 40);
    EXPECT_EQ(document.Height(), 40);
    // The panel shows the default properties.
    const TLevelProperties defaults;
    EXPECT_EQ(change.Properties.Title, defaults.Title);
    EXPECT_EQ(change.Properties.Terrain, 0);
    EXPECT_EQ(change.Properties.Background, 0);
    EXPECT_EQ(change.Properties.WaterType, "Clear");
    EXPECT_EQ(change.Properties.Width, 40);
    EXPECT_EQ(change.Properties.Height, 40);
}

TEST(LevelDocument, ARefusedWidthOrHeightKeepsTheSizeTakenAndSaysWhy) {
    TLevelDocument document;
    document.SetHeight(65535);  // 40 x 65,535 cells
    TLevelChange refused;
    refused.Notice = "Width 300 refused: the level can hold at most 16,777,216 cells";
    EXPECT_EQ(document.SetWidth(30).ColumnCount, 30);
    EXPECT_EQ(document.SetWidth(300), refused);
    EXPECT_EQ(document.Width(), 30);
    EXPECT_EQ(document.Level().ColumnCount(), 40);
    refused.Notice = "Height 70,000 refused: the level can be at most 65,535 cells high";
    EXPECT_EQ(document.SetHeight(70000), refused);
    EXPECT_EQ(document.Height(), 65535);
    EXPECT_EQ(document.SetHeight(0), TLevelChange{});  // ignored without a word
    EXPECT_EQ(document.SetWidth(-5), TLevelChange{});
    EXPECT_EQ(document.Width(), 30);
}

// ---- Loading a map ----

TMapFile Map(std::vector<std::string> header, int width, int height) {
    std::string bytes;
    for (const std::string& line : header) {
        bytes += line + "\r\n";
    }
    for (int row = 0; row < height; ++row) {
        bytes += std::string(static_cast<std::size_t>(width), 'b') + "\r\n";
    }
    return ReadMapFile(bytes, "m.txt");
}

const std::vector<std::string> GoodHeader{"Title", "terrain 1", "background 1", "water clear"};

TEST(LoadedProperties, HeaderNumbersSelectChooserEntriesAndUnreadableOnesKeepThePanels) {
    // The panel before the load shows terrain 2, background 1 and Murky water.
    TLevelProperties before;
    before.Title = "Before";
    before.Terrain = 1;
    before.Background = 0;
    before.WaterType = "Murky";
    const struct {
        std::vector<std::string> header;
        // What the panel then shows.
        int terrain;
        int background;
        std::string water;
    } cases[] = {
        {{"A title", "terrain 3", "background 1", "water dark"}, 2, 0, "Dark"},
        {{"", "terrain 4", "background 0", "WATER CLEAR"}, 3, -1, "Clear"},
        {{"", "terrain 5", "background 2", "water clear"}, -1, -1, "Clear"},
        {{"", "terrain three", "background", "water brackish"}, 1, 0, "Murky"},
        {{"", "terrain 0x2", "background -1", ""}, 1, -1, "Murky"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header[1] + " / " + c.header[2] + " / " + c.header[3]);
        const TLevelProperties shown = LoadedProperties(Map(c.header, 30, 25), before);
        EXPECT_EQ(shown.Title, c.header[0]);
        EXPECT_EQ(shown.Terrain, c.terrain);
        EXPECT_EQ(shown.Background, c.background);
        EXPECT_EQ(shown.WaterType, c.water);
        EXPECT_EQ(shown.Width, 30);
        EXPECT_EQ(shown.Height, 25);
        // The document's load reports the same.
        TLevelDocument document;
        const TWholeLevelChange loaded =
            document.LoadMap(Map(c.header, 30, 25), before, Cell(0, 0), {0, 0});
        EXPECT_EQ(loaded.Properties.Terrain, c.terrain);
        EXPECT_EQ(loaded.Properties.WaterType, c.water);
    }
}

TEST(LevelDocument, ALoadedLevelCoversWhatTheFieldsShowAndBecomesTheSnapshot) {
    const struct {
        int width, height;
        int fieldWidth, fieldHeight;  // the sizes the fields show
        int storedWidth, storedHeight;
    } cases[] = {{30, 25, 30, 25, 30, 25},
                 {3, 2, 20, 20, 20, 20},
                 {1200, 1, 1000, 20, 1200, 20}};  // loaded whole; only the fields clamp
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        TLevelDocument document;
        document.PlaceTile(Cell(0, 0), 2);
        document.Copy(Cell(0, 0));
        document.Undo();
        const TWholeLevelChange loaded =
            document.LoadMap(Map(GoodHeader, c.width, c.height), {}, Cell(1, 2), {1, 2});
        EXPECT_EQ(loaded.Properties.Width, c.fieldWidth);
        EXPECT_EQ(loaded.Properties.Height, c.fieldHeight);
        TLevelChange expected = AllChanged(UndoOn);
        expected.ColumnCount = c.fieldWidth;
        expected.RowCount = c.fieldHeight;
        if (c.fieldWidth != 40 || c.fieldHeight != 40) {
            expected.Selection = Cell(1, 2);  // the counts change: the selection collapses
        }
        EXPECT_EQ(loaded.Change, expected) << c.width;
        EXPECT_EQ(document.Level().ColumnCount(), c.storedWidth);
        EXPECT_EQ(document.Level().StoredHeight(), c.storedHeight);
        EXPECT_EQ(CountOf(document.Level(), PositionOfTag(1)), c.width * c.height);
        // Undo brings back no cell of the level before; the copied block stays.
        EXPECT_EQ(document.UndoLevel(), document.Level());
        EXPECT_EQ(document.ClipBlock(), TLevelGrid(1, 1, 2));
        EXPECT_TRUE(document.PasteEnabled());
    }
}

// A map loaded over a level of the very shape it loads into, every cell of which holds a tile:
// cells past a short line and rows past the last line come out empty, as in a fresh level.
TEST(LevelDocument, AMapLoadedOverALevelOfItsShapeLeavesNoCellOfTheLevelBefore) {
    std::string bytes = "Title\r\nterrain 1\nbackground 1\rwater clear\n";
    bytes += std::string(40, 'b') + "\n" + std::string(7, 'K') + "\r\n";
    for (int row = 2; row < 39; ++row) {
        bytes += row == 38 ? "\r" : "\n";
    }
    bytes += "bx";
    const TMapFile map = ReadMapFile(bytes, "m.txt");
    TLevelDocument document;
    document.PlaceTile(TGridRect{0, 0, 39, 39}, 3);
    ASSERT_EQ(CountOf(document.Level(), 3), 40 * 40);
    document.LoadMap(map, {}, Cell(0, 0), {0, 0});
    EXPECT_EQ(document.Level(), LoadedLevel(map));
    EXPECT_EQ(CountOf(document.Level(), EmptyCell), 40 * 40 - 40 - 7 - 2);
    EXPECT_EQ(document.UndoLevel(), document.Level());
}

TEST(LevelDocument, ASelectionReachingPastTheLevelCollapsesOntoTheCurrentCell) {
    // Loading a 30 x 25 map into a view that shows 30 x 25 cells already.
    const struct {
        TGridRect selection;
        TCellPos current;
        std::optional<TGridRect> shown;
    } cases[] = {
        {TGridRect{5, 5, 29, 24}, {29, 24}, std::nullopt},  // the last stored cell: kept
        {TGridRect{5, 5, 30, 10}, {30, 10}, Cell(29, 10)},  // one column past
        {TGridRect{0, 20, 3, 25}, {0, 20}, Cell(0, 20)},    // one row past
        {TGridRect{38, 38, 39, 39}, {39, 39}, Cell(29, 24)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.selection.Right << ", " << c.selection.Bottom);
        TLevelDocument document;
        document.LoadMap(Map(GoodHeader, 30, 25), {}, Cell(0, 0), {0, 0});
        EXPECT_EQ(
            document.LoadMap(Map(GoodHeader, 30, 25), {}, c.selection, c.current).Change.Selection,
            c.shown);
    }
    // A fresh level after a larger one, whose view shows 40 x 40 cells already.
    const auto fresh = [](const TGridRect& selection, TCellPos current) {
        TLevelDocument document;
        document.SetWidth(60);
        document.SetHeight(60);
        document.SetWidth(40);
        document.SetHeight(40);
        return document.NewLevel(selection, current).Change.Selection;
    };
    EXPECT_EQ(fresh(TGridRect{30, 30, 39, 39}, {39, 39}), std::nullopt);
    EXPECT_EQ(fresh(TGridRect{2, 30, 45, 39}, {45, 39}), Cell(39, 39));
}

// ---- The painting tools ----

TEST(LevelDocument, AStrokeIsOneChangeAndUndoTakesBackAllOfIt) {
    TLevelDocument document;
    document.PlaceTile(TGridRect{0, 0, 0, 0}, 4);
    EXPECT_EQ(document.BeginBrush({1, 1}, 1), CellsChanged({Cell(1, 1)}, UndoOn));
    EXPECT_EQ(document.ContinueStroke({{2, 1}, {3, 1}, {3, 2}}),
              CellsChanged({TGridRect{2, 1, 3, 1}, Cell(3, 2)}, std::nullopt));
    document.EndStroke();
    EXPECT_EQ(CountOf(document.Level(), 1), 4);
    // Ended: no more cells.
    EXPECT_EQ(document.ContinueStroke({{5, 5}}), TLevelChange{});
    document.Undo();
    EXPECT_EQ(CountOf(document.Level(), 1), 0);
    EXPECT_EQ(document.Level()[0][0], TCell{4});  // the change before the stroke stays

    // The eraser empties.
    document.Redo();
    document.BeginEraser({1, 1});
    document.ContinueStroke({{2, 1}});
    EXPECT_EQ(CountOf(document.Level(), 1), 2);
    EXPECT_EQ(document.UndoLevel()[2][1], TCell{1});
}

TEST(LevelDocument, AStrokeNeverPaintsPastAnUndo) {
    TLevelDocument document;
    document.BeginBrush({0, 0}, 1);
    document.Undo();
    EXPECT_FALSE(document.StrokeOpen());
    EXPECT_EQ(document.ContinueStroke({{1, 0}}), TLevelChange{});
    EXPECT_EQ(document.Level(), TLevelGrid(40, 40));
    // Any other edit ends it as well.
    document.BeginBrush({0, 0}, 1);
    document.Clear(Cell(5, 5));
    EXPECT_EQ(document.ContinueStroke({{1, 0}}), TLevelChange{});
}

TEST(LevelDocument, ASingleInstanceStrokeEndsInItsLastCellAlone) {
    TLevelDocument document;
    document.SetWidth(50);
    document.PlaceTile(Cell(45, 3), HeartCrate);  // a hidden copy once the width is back at 40
    document.SetWidth(40);
    document.PlaceTile(Cell(1, 1), 4);
    document.PlaceTile(Cell(2, 1), 5);
    EXPECT_EQ(document.BeginBrush({1, 1}, HeartCrate), Placed({{45, 3}}, Cell(1, 1)));
    EXPECT_EQ(document.ContinueStroke({{2, 1}}),
              CellsChanged({Cell(1, 1), Cell(2, 1)}, std::nullopt));
    EXPECT_EQ(document.ContinueStroke({{3, 2}}),
              CellsChanged({Cell(2, 1), Cell(3, 2)}, std::nullopt));
    document.EndStroke();
    EXPECT_EQ(CountOf(document.Level(), HeartCrate), 1);
    EXPECT_EQ(document.Level()[3][2], TCell{HeartCrate});
    // The cells it crossed hold what they held.
    EXPECT_EQ(document.Level()[1][1], TCell{4});
    EXPECT_EQ(document.Level()[2][1], TCell{5});
}

// A stamp stroke: the copied block at each cell crossed where it overlaps no copy of the stroke
// before, one change for the whole stroke; nothing before the first Copy.
TEST(LevelDocument, AStampStrokeStampsTheBlockWithoutOverlapsAsOneChange) {
    TLevelDocument document;
    EXPECT_EQ(document.BeginStamp({0, 0}), TLevelChange{});  // nothing copied yet
    EXPECT_FALSE(document.StrokeOpen());
    document.PlaceTile(TGridRect{0, 0, 1, 0}, 1);
    document.PlaceTile(Cell(0, 1), 2);
    document.Copy(TGridRect{0, 0, 1, 1});  // "bb" over "c."
    document.Clear(TGridRect{0, 0, 1, 1});
    const TLevelGrid before = document.Level();

    EXPECT_EQ(document.BeginStamp({10, 5}), CellsChanged({TGridRect{10, 5, 11, 6}}, UndoOn));
    // Across: the next copy goes where it overlaps the first no longer.
    EXPECT_EQ(document.ContinueStroke({{11, 5}}), TLevelChange{});
    EXPECT_EQ(document.ContinueStroke({{12, 5}, {13, 5}}),
              CellsChanged({TGridRect{12, 5, 13, 6}}, std::nullopt));
    // Back over the copies made: none is stamped over.
    EXPECT_EQ(document.ContinueStroke({{11, 6}, {10, 6}}), TLevelChange{});
    // Down and past the level's edge: cut off at the height.
    document.ContinueStroke({{10, 7}, {10, 39}});
    document.EndStroke();
    EXPECT_EQ(document.History().Newest(0).What,
              "Stamp: 2 x 2 block, 11 cells from Column 10, Row 5");
    const TLevelGrid& level = document.Level();
    EXPECT_EQ(level[10][5], TCell{1});
    EXPECT_EQ(level[11][5], TCell{1});
    EXPECT_EQ(level[10][6], TCell{2});
    EXPECT_EQ(level[11][6], EmptyCell);
    EXPECT_EQ(level[12][5], TCell{1});
    EXPECT_EQ(level[10][7], TCell{1});
    EXPECT_EQ(level[10][39], TCell{1});
    EXPECT_EQ(CountOf(level, 1), 8);
    EXPECT_EQ(CountOf(level, 2), 3);
    document.Undo();
    EXPECT_EQ(document.Level(), before);
}

TEST(LevelDocument, AStampOfASingleInstanceTileLeavesItInTheLastCopy) {
    TLevelDocument document;
    document.PlaceTile(Cell(30, 30), HeartCrate);
    document.Copy(TGridRect{30, 30, 30, 30});
    // Over the copy's own cell nothing changes: no snapshot, no entry.
    const TLevelChange same = document.BeginStamp({30, 30});
    EXPECT_EQ(same, TLevelChange{});
    EXPECT_EQ(document.History().Count(), 2);
    document.EndStroke();

    document.BeginStamp({1, 1});
    document.ContinueStroke({{2, 1}, {3, 1}});
    document.EndStroke();
    EXPECT_EQ(CountOf(document.Level(), HeartCrate), 1);
    EXPECT_EQ(document.Level()[3][1], TCell{HeartCrate});
    // The cells it went through are left empty, as the tile left them.
    EXPECT_EQ(document.Level()[1][1], EmptyCell);
    EXPECT_EQ(document.Level()[30][30], EmptyCell);
}

TEST(LevelDocument, RectangleAndFillAreOneChangeEachWithTheSingleInstanceRule) {
    TLevelDocument document;
    document.PlaceTile(Cell(7, 7), HeartCrate);
    EXPECT_EQ(document.PaintRectangle(TGridRect{1, 1, 3, 2}, 1),
              CellsChanged({TGridRect{1, 1, 3, 2}}, UndoOn));
    EXPECT_EQ(CountOf(document.Level(), 1), 6);
    EXPECT_EQ(document.PaintRectangle(TGridRect{2, 2, 5, 5}, HeartCrate),
              Placed({{7, 7}}, Cell(2, 2)));
    EXPECT_EQ(document.Level()[2][2], TCell{HeartCrate});
    EXPECT_EQ(document.Level()[3][3], EmptyCell);

    // Fill within the width and height only: the cells past them stay empty.
    document.SetWidth(50);
    document.SetWidth(40);
    EXPECT_EQ(document.Fill({0, 0}, 4, 40, 40), CellsChanged({TGridRect{0, 0, 39, 39}}, UndoOn));
    EXPECT_EQ(document.Level()[45][0], EmptyCell);
    EXPECT_EQ(document.Level()[1][1], TCell{1});
    EXPECT_EQ(CountOf(document.Level(), 4), 40 * 40 - 6);
    document.Undo();
    EXPECT_EQ(CountOf(document.Level(), 4), 0);
    document.Redo();
    // A single-instance tile lands in the clicked cell alone.
    EXPECT_EQ(document.Fill({9, 9}, HeartCrate, 40, 40), Placed({{2, 2}}, Cell(9, 9)));
    EXPECT_EQ(CountOf(document.Level(), HeartCrate), 1);
}

TEST(LevelDocument, AGestureThatChangesNoCellTakesNoSnapshot) {
    TLevelDocument document;
    document.PlaceTile(TGridRect{0, 0, 4, 0}, 1);
    document.PlaceTile(Cell(9, 9), HeartCrate);
    document.Undo();  // Redo available: a snapshot would take it away
    document.Redo();
    document.Undo();
    const TLevelGrid before = document.Level();
    EXPECT_EQ(document.BeginBrush({0, 0}, 1), TLevelChange{});
    EXPECT_EQ(document.ContinueStroke({{1, 0}, {2, 0}}), TLevelChange{});
    document.EndStroke();
    EXPECT_EQ(document.Fill({3, 0}, 1, 40, 40), TLevelChange{});
    EXPECT_EQ(document.Fill({39, 39}, 1, 20, 20), TLevelChange{});  // a hidden cell
    EXPECT_EQ(document.PaintRectangle(TGridRect{1, 0, 3, 0}, 1), TLevelChange{});
    EXPECT_EQ(document.UndoState(), RedoOn);
    EXPECT_EQ(document.Level(), before);
    // A stroke that begins on its tile takes the snapshot at the first cell it changes.
    document.BeginBrush({4, 0}, 1);
    EXPECT_EQ(document.ContinueStroke({{5, 0}}), CellsChanged({Cell(5, 0)}, UndoOn));
    EXPECT_EQ(document.ContinueStroke({{6, 0}}), CellsChanged({Cell(6, 0)}, std::nullopt));
    document.EndStroke();
    EXPECT_EQ(document.UndoLevel(), before);
    // The single-instance tile on its own cell, the only copy: nothing.
    document.Redo();
    document.PlaceTile(Cell(9, 9), HeartCrate);
    EXPECT_EQ(document.Fill({9, 9}, HeartCrate, 40, 40), TLevelChange{});
    EXPECT_EQ(document.BeginBrush({9, 9}, HeartCrate), TLevelChange{});
    EXPECT_EQ(document.ContinueStroke({{9, 9}}), TLevelChange{});
}

}  // namespace
}  // namespace lodeforge
