// The editor window's heavy paths, driven through its own handlers on a shown window, each
// beside a baseline measured in the same run. Runs on the offscreen platform.

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <QCoreApplication>
#include <QFile>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchLevels.h"
#include "common/CellLine.h"
#include "document/BlockClipboard.h"
#include "document/CellPicture.h"
#include "document/UndoSnapshot.h"
#include "mapformat/FramedMapText.h"
#include "mapformat/MapFile.h"
#include "mapio/RecoveryStore.h"
#include "ui/Editor.h"
#include "ui/ErrorHandler.h"
#include "ui/TextMap.h"
#include "widgets/ImageListBox.h"
#include "widgets/Overview.h"

namespace lodeforge::bench {
namespace {

// The grid view's size in pixels: 49 x 31 cells, about 1,500 of them, in view.
constexpr QSize GridViewSize(1600, 1000);

// Palette positions the editing benchmarks place.
using lodeforge::tile::HeartCrate;  // single-instance
using lodeforge::tile::SteelCrate;
using lodeforge::tile::WoodenCrate;

enum class TMapKind { Random, TilesOnly };

// Runs every pending event, so that no earlier repaint falls into a measured span.
// Delivers what the window has posted, as the application's event loop would. That includes
// the deferred deletes processEvents leaves alone (the tool bar's layout makes one each time it
// is laid out): kept, they pile up by the thousand and every later delivery walks past them.
void Settle() {
    for (int pass = 0; pass < 3; ++pass) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

const QString& MapFolder() {
    static const QTemporaryDir folder;
    static const QString path = folder.path();
    return path;
}

// A map file on disk drawn from the benchmark levels; written once per kind and side.
QString MapFilePath(TMapKind kind, int side) {
    const QString path = QStringLiteral("%1/%2-%3.txt")
                             .arg(MapFolder(), kind == TMapKind::Random ? "random" : "tiles")
                             .arg(side);
    if (!QFile::exists(path)) {
        const std::string bytes =
            kind == TMapKind::Random ? BenchMapFile(side) : TilesOnlyMapFile(side);
        std::ofstream(path.toStdString(), std::ios::binary) << bytes;
    }
    return path;
}

std::unique_ptr<TBrineholdEditor>& EditorSlot() {
    static std::unique_ptr<TBrineholdEditor> editor;
    return editor;
}

// The window every editing benchmark works in: shown, active, its grid view GridViewSize.
TBrineholdEditor& Editor() {
    std::unique_ptr<TBrineholdEditor>& editor = EditorSlot();
    if (!editor) {
        editor = std::make_unique<TBrineholdEditor>();
        editor->show();
        editor->activateWindow();
        if (!QTest::qWaitForWindowActive(editor.get())) {
            qWarning("the editor window did not become active");
        }
        editor->resize(editor->size() + GridViewSize - editor->dgLevel->viewport()->size());
        Settle();
    }
    return *editor;
}

// Loads the map into the editor, scrolled to its top-left cell, with one cell selected.
void LoadLevel(TBrineholdEditor& editor, TMapKind kind, int side) {
    editor.LoadMap(MapFilePath(kind, side));
    editor.dgLevel->SetSelection(TGridRect{0, 0, 0, 0});
    Settle();
}

int CellsInView(const TBrineholdEditor& editor) {
    return editor.dgLevel->VisibleColCount() * editor.dgLevel->VisibleRowCount();
}

// Gives the grid back the editor's own painting after a benchmark put its own handler there.
void RestoreEditorPainting(TBrineholdEditor& editor) {
    editor.ConnectGridPainting();
    Settle();
}

struct TPaintCount {
    int Painted = 0;       // draw-cell calls
    int PaintedCells = 0;  // distinct cells among them
};

// Runs `action` once with cell handlers that count what they paint (a cell drawn, or its image
// copied), the repaints it asks for later included.
template <typename Action>
TPaintCount CountPainting(TBrineholdEditor& editor, Action action) {
    std::map<std::pair<int, int>, int> perCell;
    TPaintCount count;
    editor.dgLevel->SetOnDrawCell(
        [&](QPainter& canvas, int col, int row, const QRect& rect, TGridDrawState state) {
            ++count.Painted;
            ++perCell[{col, row}];
            editor.dgLevelDrawCell(canvas, col, row, rect, state);
        });
    editor.dgLevel->SetOnCellImage([&](int col, int row, TGridDrawState state) -> const QImage& {
        ++count.Painted;
        ++perCell[{col, row}];
        return editor.dgLevelCellImage(col, row, state);
    });
    Settle();
    count = {};
    perCell.clear();
    action();
    Settle();
    count.PaintedCells = static_cast<int>(perCell.size());
    RestoreEditorPainting(editor);
    return count;
}

void SideArguments(benchmark::internal::Benchmark* b) {
    b->Arg(SmallSide)->Arg(MediumSide)->Arg(LargeSide)->Unit(benchmark::kMicrosecond);
}

// ---- Single-instance placement ----

// The tile occurs all over the level; Undo brings every copy back between placements.
void PlacementOurs(benchmark::State& state) {
    TBrineholdEditor& editor = Editor();
    LoadLevel(editor, TMapKind::Random, static_cast<int>(state.range(0)));
    editor.dgLevel->SetSelection(TGridRect{2, 2, 4, 3});
    editor.lbTiles->SetItemIndex(HeartCrate);
    Settle();
    int copiesInView = 0;
    for (int col = 0; col < editor.dgLevel->VisibleColCount(); ++col) {
        for (int row = 0; row < editor.dgLevel->VisibleRowCount(); ++row) {
            copiesInView += editor.Level()[col][row] == HeartCrate ? 1 : 0;
        }
    }
    for (auto _ : state) {
        editor.lbTilesDblClick();
        state.PauseTiming();
        editor.miUndoClick();
        Settle();
        state.ResumeTiming();
    }
    const TPaintCount painting = CountPainting(editor, [&] { editor.lbTilesDblClick(); });
    editor.miUndoClick();
    state.counters["painted"] = painting.Painted;
    state.counters["copies_in_view"] = copiesInView;
}

// Reading every stored cell once, as the search for the tile's copies must.
void PlacementBaseline(benchmark::State& state) {
    TBrineholdEditor& editor = Editor();
    LoadLevel(editor, TMapKind::Random, static_cast<int>(state.range(0)));
    const TLevelGrid& level = editor.Level();
    for (auto _ : state) {
        std::ptrdiff_t copies = 0;
        for (const auto& column : level.Columns()) {
            copies += std::count(column.begin(), column.end(), TCell{HeartCrate});
        }
        benchmark::DoNotOptimize(copies);
    }
}

// ---- Fill, Clear and Paste of the whole level ----

void SelectWholeLevel(TBrineholdEditor& editor) {
    editor.dgLevel->SetSelection(
        TGridRect{0, 0, editor.Level().ColumnCount() - 1, editor.Level().StoredHeight() - 1});
    Settle();
}

// Times `command` on the whole level and reports, for checking the painting: the cells it
// painted and the cells in view.
template <typename Command, typename Reset>
void WholeLevelCommand(benchmark::State& state, Command command, Reset reset) {
    TBrineholdEditor& editor = Editor();
    LoadLevel(editor, TMapKind::Random, static_cast<int>(state.range(0)));
    reset(editor);
    for (auto _ : state) {
        command(editor);
        state.PauseTiming();
        reset(editor);
        state.ResumeTiming();
    }
    const TPaintCount painting = CountPainting(editor, [&] { command(editor); });
    reset(editor);
    state.counters["painted"] = painting.Painted;
    state.counters["painted_cells"] = painting.PaintedCells;
    state.counters["cells_in_view"] = CellsInView(editor);
}

void FillOurs(benchmark::State& state) {
    WholeLevelCommand(
        state, [](TBrineholdEditor& editor) { editor.lbTilesDblClick(); },
        [](TBrineholdEditor& editor) {
            editor.lbTiles->SetItemIndex(WoodenCrate);
            SelectWholeLevel(editor);
        });
}

void ClearOurs(benchmark::State& state) {
    WholeLevelCommand(
        state, [](TBrineholdEditor& editor) { editor.btnClearClick(); }, SelectWholeLevel);
}

// The block is the whole level, copied once; each Paste starts from one selected cell, as after
// a click on the target.
void PasteOurs(benchmark::State& state) {
    WholeLevelCommand(
        state, [](TBrineholdEditor& editor) { editor.miPasteClick(); },
        [](TBrineholdEditor& editor) {
            if (editor.ClipBlock().ColumnCount() != editor.Level().ColumnCount()) {
                SelectWholeLevel(editor);
                editor.miCopyClick();
            }
            editor.dgLevel->SetSelection(TGridRect{0, 0, 0, 0});
            Settle();
        });
}

// The work a command on the whole level cannot avoid, each part timed alone: the undo
// snapshot, writing the same cells in the plainest way, and one synchronous paint of the cells
// in view, selected as every such command leaves them.

void SnapshotLimit(benchmark::State& state) {
    TBrineholdEditor& editor = Editor();
    LoadLevel(editor, TMapKind::Random, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        editor.TakeUndoSnapshot();
    }
}

// Every cell of a level of the loaded one's shape set to `cell`.
void WriteCellsLimit(benchmark::State& state, TCell cell) {
    TBrineholdEditor& editor = Editor();
    LoadLevel(editor, TMapKind::Random, static_cast<int>(state.range(0)));
    TLevelGrid level = editor.Level();
    for (auto _ : state) {
        for (TLevelGrid::TColumn& column : level.Columns()) {
            std::fill(column.begin(), column.end(), cell);
        }
        benchmark::DoNotOptimize(level.Columns().data());
        benchmark::ClobberMemory();
    }
}

void FillWritesLimit(benchmark::State& state) {
    WriteCellsLimit(state, WoodenCrate);
}

void ClearWritesLimit(benchmark::State& state) {
    WriteCellsLimit(state, EmptyCell);
}

// A block of the whole level copied over a level of its shape, column by column.
void PasteWritesLimit(benchmark::State& state) {
    TBrineholdEditor& editor = Editor();
    LoadLevel(editor, TMapKind::Random, static_cast<int>(state.range(0)));
    const TLevelGrid block = editor.Level();
    TLevelGrid level(block.ColumnCount(), block.StoredHeight());
    for (auto _ : state) {
        for (int column = 0; column < block.ColumnCount(); ++column) {
            std::copy(block[column].begin(), block[column].end(), level[column].begin());
        }
        benchmark::DoNotOptimize(level.Columns().data());
        benchmark::ClobberMemory();
    }
}

void ViewPaintLimit(benchmark::State& state) {
    TBrineholdEditor& editor = Editor();
    LoadLevel(editor, TMapKind::Random, static_cast<int>(state.range(0)));
    SelectWholeLevel(editor);
    const TGridRect view{0, 0, editor.dgLevel->ColCount() - 1, editor.dgLevel->RowCount() - 1};
    for (auto _ : state) {
        editor.dgLevel->PaintCellsNow(view);  // every cell selected
    }
    state.counters["cells_in_view"] = CellsInView(editor);
}

// ---- The painting tools ----

// A brush segment across 100 cells, as one pointer move reports it: from cell (0, 0), where the
// stroke began, to (99, 30), a slant that crosses the view and leaves it.
std::vector<QPoint> BrushSegment() {
    std::vector<QPoint> cells;
    ForEachCellOnLine(0, 0, 99, 30, [&](int col, int row) { cells.emplace_back(col, row); });
    cells.erase(cells.begin());  // painted when the stroke began
    return cells;
}

void BrushOurs(benchmark::State& state) {
    TBrineholdEditor& editor = Editor();
    LoadLevel(editor, TMapKind::Random, static_cast<int>(state.range(0)));
    editor.lbTiles->SetItemIndex(WoodenCrate);
    editor.SetTool(TTool::Brush);
    const std::vector<QPoint> segment = BrushSegment();
    for (auto _ : state) {
        state.PauseTiming();
        editor.dgLevelStrokeBegun(0, 0);
        Settle();
        state.ResumeTiming();
        editor.dgLevelStrokeCrossed(segment);
        state.PauseTiming();
        editor.dgLevelStrokeEnded();
        editor.miUndoClick();
        Settle();
        state.ResumeTiming();
    }
    editor.SetTool(TTool::Select);
    state.counters["cells"] = static_cast<double>(segment.size() + 1);
}

// Painting those cells: each cell of the segment repainted at once, one by one.
void BrushPaintLimit(benchmark::State& state) {
    TBrineholdEditor& editor = Editor();
    LoadLevel(editor, TMapKind::Random, static_cast<int>(state.range(0)));
    const std::vector<QPoint> segment = BrushSegment();
    for (auto _ : state) {
        for (const QPoint& cell : segment) {
            editor.RedrawCell(TGridRect{cell.x(), cell.y(), cell.x(), cell.y()});
        }
    }
}

// A Stamp stroke of a 10 x 10 block across 100 cells, as one pointer move reports it: from cell
// (0, 5), where the stroke began and the first copy went, along row 5 to (99, 5), a copy every
// 10 cells, 9 of them, across the view and out of it.
std::vector<QPoint> StampSegment() {
    std::vector<QPoint> cells;
    for (int col = 1; col < 100; ++col) {
        cells.emplace_back(col, 5);
    }
    return cells;
}

void StampOurs(benchmark::State& state) {
    TBrineholdEditor& editor = Editor();
    LoadLevel(editor, TMapKind::Random, static_cast<int>(state.range(0)));
    // A block of crates and empty cells, as a structure is: a wooden crate in every other cell.
    for (int col = 0; col < 10; ++col) {
        for (int row = col % 2; row < 10; row += 2) {
            editor.dgLevel->SetSelection(TGridRect{col, row, col, row});
            editor.lbTiles->SetItemIndex(WoodenCrate);
            editor.lbTilesDblClick();
            editor.dgLevel->SetSelection(TGridRect{col, row + 1, col, row + 1});
            editor.btnClearClick();
        }
    }
    editor.dgLevel->SetSelection(TGridRect{0, 0, 9, 9});
    editor.miCopyClick();
    editor.SetTool(TTool::Stamp);
    const std::vector<QPoint> segment = StampSegment();
    for (auto _ : state) {
        state.PauseTiming();
        editor.dgLevelStrokeBegun(0, 5);
        Settle();
        state.ResumeTiming();
        editor.dgLevelStrokeCrossed(segment);
        state.PauseTiming();
        editor.dgLevelStrokeEnded();
        editor.miUndoClick();
        Settle();
        state.ResumeTiming();
    }
    editor.SetTool(TTool::Select);
    state.counters["copies"] = 9;
}

// Painting those cells: the block's cells written into the level where each of the 9 copies
// goes, and each copy repainted at once.
void StampPaintLimit(benchmark::State& state) {
    TBrineholdEditor& editor = Editor();
    LoadLevel(editor, TMapKind::Random, static_cast<int>(state.range(0)));
    TLevelGrid level = editor.Level();
    const TLevelGrid block = CopyBlock(level, TGridRect{0, 0, 9, 9});
    for (auto _ : state) {
        for (int left = 10; left < 100; left += 10) {
            for (int column = 0; column < 10; ++column) {
                std::copy(block[column].begin(), block[column].end(),
                          level[left + column].begin() + 5);
            }
            editor.RedrawCell(TGridRect{left, 5, left + 9, 14});
        }
        benchmark::DoNotOptimize(level.Columns().data());
        benchmark::ClobberMemory();
    }
}

// Fill clicked into a level of one tile: every one of its cells is filled.
void FloodFillOurs(benchmark::State& state) {
    WholeLevelCommand(
        state, [](TBrineholdEditor& editor) { editor.dgLevelCellClicked(0, 0); },
        [](TBrineholdEditor& editor) {
            editor.lbTiles->SetItemIndex(WoodenCrate);
            SelectWholeLevel(editor);
            editor.lbTilesDblClick();
            editor.lbTiles->SetItemIndex(SteelCrate);
            Settle();
        });
}

// A rectangle over the whole level, of Wooden and Steel Crates in turn, so that each one changes
// every cell, as the whole-level placement it is measured against writes every cell.
void RectangleOurs(benchmark::State& state) {
    WholeLevelCommand(
        state,
        [](TBrineholdEditor& editor) {
            editor.dgLevelRectangleDragged(
                TGridRect{0, 0, editor.dgLevel->ColCount() - 1, editor.dgLevel->RowCount() - 1});
        },
        [](TBrineholdEditor& editor) {
            editor.lbTiles->SetItemIndex(editor.Level()[0][0] == WoodenCrate ? SteelCrate
                                                                             : WoodenCrate);
            SelectWholeLevel(editor);
        });
}

// ---- History ----

// 100 edits of 1,000 cells each, blocks of 40 x 25 cells scattered over the level, placed as
// the palette's double click places them.
void MakeHistory(TBrineholdEditor& editor, int side) {
    LoadLevel(editor, TMapKind::Random, side);
    std::mt19937 random(3);
    for (int i = 0; i < 100; ++i) {
        const int left = static_cast<int>(random() % static_cast<unsigned>(side - 40 + 1));
        const int top = static_cast<int>(random() % static_cast<unsigned>(side - 25 + 1));
        editor.dgLevel->SetSelection(TGridRect{left, top, left + 39, top + 24});
        editor.lbTiles->SetItemIndex(i % 2 == 0 ? WoodenCrate : lodeforge::tile::SteelCrate);
        editor.lbTilesDblClick();
    }
    editor.dgLevel->SetSelection(TGridRect{0, 0, 0, 0});
    Settle();
}

// The farthest return: to the oldest state the history holds, every later edit put back.
void HistoryOurs(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    TBrineholdEditor& editor = Editor();
    for (auto _ : state) {
        state.PauseTiming();
        MakeHistory(editor, side);
        state.ResumeTiming();
        editor.ReturnTo(editor.History().Count() - 1);
    }
    MakeHistory(editor, side);
    const TPaintCount painting =
        CountPainting(editor, [&] { editor.ReturnTo(editor.History().Count() - 1); });
    state.counters["painted"] = painting.Painted;
    state.counters["painted_cells"] = painting.PaintedCells;
    state.counters["cells_in_view"] = CellsInView(editor);
}

// The paint that ends Undo: one Refresh of the view, on the same level after the same edits.
void RefreshAfterEditsLimit(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    TBrineholdEditor& editor = Editor();
    for (auto _ : state) {
        state.PauseTiming();
        MakeHistory(editor, side);
        state.ResumeTiming();
        editor.dgLevel->Refresh();
    }
}

// Undo's exchange of the level with its snapshot, as the one-step Undo does it.
void UndoExchangeLimit(benchmark::State& state) {
    TBrineholdEditor& editor = Editor();
    LoadLevel(editor, TMapKind::Random, static_cast<int>(state.range(0)));
    TLevelGrid level = editor.Level();
    TLevelGrid snapshot(level.ColumnCount(), level.StoredHeight());
    TUndoAvailability availability;
    for (auto _ : state) {
        UndoLevel(level, snapshot, availability);
        benchmark::DoNotOptimize(level.Columns().data());
        benchmark::ClobberMemory();
    }
}

// ---- Open and Save end to end ----

// From the file to the level on screen, every event the load leaves delivered.
void OpenOurs(benchmark::State& state) {
    TBrineholdEditor& editor = Editor();
    const QString path = MapFilePath(TMapKind::Random, static_cast<int>(state.range(0)));
    LoadLevel(editor, TMapKind::Random, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        editor.LoadMap(path);
        Settle();
    }
    const TPaintCount painting = CountPainting(editor, [&] { editor.LoadMap(path); });
    state.counters["painted"] = painting.Painted;
    state.counters["cells_in_view"] = CellsInView(editor);
}

// Reading the file's bytes and one repaint of the same view.
void OpenLimit(benchmark::State& state) {
    TBrineholdEditor& editor = Editor();
    const QString path = MapFilePath(TMapKind::Random, static_cast<int>(state.range(0)));
    LoadLevel(editor, TMapKind::Random, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            state.SkipWithError("the map file cannot be read");
            break;
        }
        const QByteArray bytes = file.readAll();
        benchmark::DoNotOptimize(bytes.constData());
        editor.dgLevel->Refresh();
    }
}

QString SavedMapPath(const char* name, int side) {
    return QStringLiteral("%1/%2-%3.txt").arg(MapFolder(), QLatin1String(name)).arg(side);
}

// From the level to a finished file.
void SaveOurs(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    TBrineholdEditor& editor = Editor();
    LoadLevel(editor, TMapKind::Random, side);
    const QString path = SavedMapPath("saved", side);
    for (auto _ : state) {
        editor.SaveMap(path);
    }
}

// Writing the same bytes through QSaveFile and committing them.
void SaveLimit(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    TBrineholdEditor& editor = Editor();
    LoadLevel(editor, TMapKind::Random, side);
    const std::string bytes = WriteMapFile(editor.Level(), editor.LevelProperties());
    const QString path = SavedMapPath("written", side);
    for (auto _ : state) {
        QSaveFile file(path);
        const bool written = file.open(QIODevice::WriteOnly) &&
                             file.write(bytes.data(), static_cast<qint64>(bytes.size())) ==
                                 static_cast<qint64>(bytes.size()) &&
                             file.commit();
        if (!written) {
            state.SkipWithError("the map file cannot be written");
            break;
        }
    }
}

// ---- A whole-view repaint ----

// Paints a cell the way the painting steps read word for word: a new bitmap for every cell,
// the picture rendered into it, and the bitmap drawn with aqua as its see-through colour.
void PaintCellLiterally(const TBrineholdEditor& editor, QPainter& canvas, int col, int row,
                        const QRect& rect, TGridDrawState state) {
    const bool selected = state.testFlag(gdSelected);
    canvas.fillRect(rect, selected ? editor.ilTiles.BlendColour() : QColor(Qt::black));
    const int picture = CellPictureIndex(editor.Level(), col, row);
    if (picture < 0) {
        return;
    }
    const QImage bitmap =
        editor.ilTiles.Render(picture, selected ? TDrawingStyle::Selected : TDrawingStyle::Normal);
    QPixmap pixmap = QPixmap::fromImage(bitmap);
    pixmap.setMask(pixmap.createMaskFromColor(QColor(0, 255, 255), Qt::MaskInColor));
    canvas.drawPixmap(rect.topLeft(), pixmap);
}

// A view full of tiles at a zoom, the left half of its columns selected.
void PrepareRepaint(TBrineholdEditor& editor, int cellSize = TDrawGrid::DefaultCellSize) {
    LoadLevel(editor, TMapKind::TilesOnly, LargeSide);
    editor.dgLevel->SetCellSize(cellSize, QPoint(0, 0));
    editor.dgLevel->SetSelection(
        TGridRect{0, 0, editor.dgLevel->VisibleColCount() / 2, LargeSide - 1});
    Settle();
}

void RepaintOurs(benchmark::State& state) {
    TBrineholdEditor& editor = Editor();
    PrepareRepaint(editor);
    for (auto _ : state) {
        editor.dgLevel->Refresh();
    }
    state.counters["cells_in_view"] = CellsInView(editor);
}

// The same view at 25 %: 16 times the cells of 100 %.
void RepaintZoomedOut(benchmark::State& state) {
    TBrineholdEditor& editor = Editor();
    PrepareRepaint(editor, TDrawGrid::ZoomCellSizes.front());
    for (auto _ : state) {
        editor.dgLevel->Refresh();
    }
    state.counters["cells_in_view"] = CellsInView(editor);
    editor.dgLevel->SetCellSize(TDrawGrid::DefaultCellSize, QPoint(0, 0));
}

// The same view at 100 % painted cell by cell through the draw-cell handler, as the view was
// painted before its cells were copied from images: the yardstick of the 25 % frame.
void RepaintCellByCell(benchmark::State& state) {
    TBrineholdEditor& editor = Editor();
    PrepareRepaint(editor);
    editor.dgLevel->SetOnCellImage(nullptr);
    Settle();
    for (auto _ : state) {
        editor.dgLevel->Refresh();
    }
    RestoreEditorPainting(editor);
}

void RepaintLiteral(benchmark::State& state) {
    TBrineholdEditor& editor = Editor();
    PrepareRepaint(editor);
    TBrineholdEditor* owner = &editor;
    editor.dgLevel->SetOnDrawCell(
        [owner](QPainter& canvas, int col, int row, const QRect& rect, TGridDrawState state) {
            PaintCellLiterally(*owner, canvas, col, row, rect, state);
        });
    editor.dgLevel->SetOnCellImage(nullptr);  // every cell through the handler above
    Settle();
    for (auto _ : state) {
        editor.dgLevel->Refresh();
    }
    RestoreEditorPainting(editor);
}

// ---- Paths and their floors timed in turn ----

// Times `ours` and `floor` one after the other, PairCount times each after one untimed pair,
// each after its own untimed `prepare...`, and reports both medians and the median and spread of
// the pairs' ratios: the two run moments apart, under the same load, so that the ratio holds
// still on a busy machine where separate runs of the two drift apart.
constexpr int PairCount = 60;

double MedianOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

template <typename PrepareOurs, typename Ours, typename PrepareFloor, typename Floor>
void TimePairs(benchmark::State& state, PrepareOurs prepareOurs, Ours ours,
               PrepareFloor prepareFloor, Floor floor) {
    using Clock = std::chrono::steady_clock;
    const auto timed = [](auto&& action) {
        const Clock::time_point start = Clock::now();
        action();
        return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    };
    std::vector<double> oursUs;
    std::vector<double> floorUs;
    std::vector<double> ratios;
    // The check of a map an earlier row opened may still be reading its file on a thread of
    // the pool. Within a row none starts: each Open puts the check off by its delay again, far
    // longer than a pair takes.
    QThreadPool::globalInstance()->waitForDone();
    for (auto _ : state) {
        for (int pair = 0; pair <= PairCount; ++pair) {
            prepareOurs();
            const double a = timed(ours);
            prepareFloor();
            const double b = timed(floor);
            if (pair > 0) {
                oursUs.push_back(a);
                floorUs.push_back(b);
                ratios.push_back(a / b);
            }
        }
    }
    state.counters["pair_ours_us"] = MedianOf(oursUs);
    state.counters["pair_floor_us"] = MedianOf(floorUs);
    state.counters["pair_ratio"] = MedianOf(ratios);
    state.counters["pair_low"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["pair_high"] = *std::max_element(ratios.begin(), ratios.end());
    state.counters["pairs"] = PairCount;
}

// Open: LoadMap with its events, against reading the file's bytes and one Refresh.
void OpenPairs(benchmark::State& state) {
    TBrineholdEditor& editor = Editor();
    const QString path = MapFilePath(TMapKind::Random, LargeSide);
    LoadLevel(editor, TMapKind::Random, LargeSide);
    const auto nothing = [] {};
    TimePairs(
        state, nothing,
        [&] {
            editor.LoadMap(path);
            Settle();
        },
        nothing,
        [&] {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly)) {
                const QByteArray bytes = file.readAll();
                benchmark::DoNotOptimize(bytes.constData());
            }
            editor.dgLevel->Refresh();
        });
}

// Save: SaveMap against the same bytes through QSaveFile.
void SavePairs(benchmark::State& state) {
    TBrineholdEditor& editor = Editor();
    LoadLevel(editor, TMapKind::Random, LargeSide);
    const QString saved = SavedMapPath("saved", LargeSide);
    const QString written = SavedMapPath("written", LargeSide);
    const std::string bytes = WriteMapFile(editor.Level(), editor.LevelProperties());
    const auto nothing = [] {};
    TimePairs(
        state, nothing, [&] { editor.SaveMap(saved); }, nothing,
        [&] {
            QSaveFile file(written);
            if (file.open(QIODevice::WriteOnly)) {
                file.write(bytes.data(), static_cast<qint64>(bytes.size()));
                file.commit();
            }
        });
}

// A command on the whole level against its floor's parts in a row: the undo snapshot, the same
// cell writes the plainest way, one synchronous paint of the cells in view, selected.
template <typename Reset, typename Command, typename Writes>
void WholeLevelPairs(benchmark::State& state, Reset reset, Command command, Writes writes) {
    TBrineholdEditor& editor = Editor();
    LoadLevel(editor, TMapKind::Random, LargeSide);
    const TLevelGrid random = editor.Level();
    TLevelGrid level = random;
    const TGridRect view{0, 0, editor.dgLevel->ColCount() - 1, editor.dgLevel->RowCount() - 1};
    TimePairs(
        state, [&] { reset(editor); }, [&] { command(editor); },
        [&] {
            level = random;
            SelectWholeLevel(editor);
        },
        [&] {
            editor.TakeUndoSnapshot();
            writes(level, random);
            benchmark::DoNotOptimize(level.Columns().data());
            editor.dgLevel->PaintCellsNow(view);  // every cell selected
        });
}

void FillPairs(benchmark::State& state) {
    WholeLevelPairs(
        state,
        [](TBrineholdEditor& editor) {
            editor.lbTiles->SetItemIndex(WoodenCrate);
            SelectWholeLevel(editor);
        },
        [](TBrineholdEditor& editor) { editor.lbTilesDblClick(); },
        [](TLevelGrid& level, const TLevelGrid&) {
            for (TLevelGrid::TColumn& column : level.Columns()) {
                std::fill(column.begin(), column.end(), TCell{WoodenCrate});
            }
        });
}

void ClearPairs(benchmark::State& state) {
    WholeLevelPairs(
        state, SelectWholeLevel, [](TBrineholdEditor& editor) { editor.btnClearClick(); },
        [](TLevelGrid& level, const TLevelGrid&) {
            for (TLevelGrid::TColumn& column : level.Columns()) {
                std::fill(column.begin(), column.end(), EmptyCell);
            }
        });
}

void PastePairs(benchmark::State& state) {
    WholeLevelPairs(
        state,
        [](TBrineholdEditor& editor) {
            if (editor.ClipBlock().ColumnCount() != editor.Level().ColumnCount()) {
                SelectWholeLevel(editor);
                editor.miCopyClick();
            }
            editor.dgLevel->SetSelection(TGridRect{0, 0, 0, 0});
            Settle();
        },
        [](TBrineholdEditor& editor) { editor.miPasteClick(); },
        [](TLevelGrid& level, const TLevelGrid& block) {
            for (int column = 0; column < block.ColumnCount(); ++column) {
                std::copy(block[column].begin(), block[column].end(), level[column].begin());
            }
        });
}

// Fill clicked into a level of one tile, against the undo snapshot every command that changes
// cells takes, writing every cell and one paint of the view, every cell selected (the floor of
// the Fill row, as of the whole-level rows).
void FloodFillPairs(benchmark::State& state) {
    TBrineholdEditor& editor = Editor();
    LoadLevel(editor, TMapKind::Random, LargeSide);
    TLevelGrid level = editor.Level();
    const TGridRect view{0, 0, editor.dgLevel->ColCount() - 1, editor.dgLevel->RowCount() - 1};
    TimePairs(
        state,
        [&] {
            editor.lbTiles->SetItemIndex(WoodenCrate);
            SelectWholeLevel(editor);
            editor.lbTilesDblClick();
            editor.lbTiles->SetItemIndex(SteelCrate);
            Settle();
        },
        [&] { editor.dgLevelCellClicked(0, 0); }, [&] { SelectWholeLevel(editor); },
        [&] {
            editor.TakeUndoSnapshot();
            for (TLevelGrid::TColumn& column : level.Columns()) {
                std::fill(column.begin(), column.end(), TCell{SteelCrate});
            }
            benchmark::DoNotOptimize(level.Columns().data());
            editor.dgLevel->PaintCellsNow(view);
        });
}

// A Rectangle over the whole level against the whole-level placement (the palette's double
// click), each of the other crate than the level holds, so that both change every cell.
void RectanglePairs(benchmark::State& state) {
    TBrineholdEditor& editor = Editor();
    LoadLevel(editor, TMapKind::Random, LargeSide);
    const auto otherCrate = [&] {
        editor.lbTiles->SetItemIndex(editor.Level()[0][0] == WoodenCrate ? SteelCrate
                                                                         : WoodenCrate);
        SelectWholeLevel(editor);
    };
    TimePairs(
        state, otherCrate,
        [&] {
            editor.dgLevelRectangleDragged(
                TGridRect{0, 0, editor.dgLevel->ColCount() - 1, editor.dgLevel->RowCount() - 1});
        },
        otherCrate, [&] { editor.lbTilesDblClick(); });
}

// A single-instance placement on the random level, against reading every cell once.
void PlacementPairs(benchmark::State& state) {
    TBrineholdEditor& editor = Editor();
    LoadLevel(editor, TMapKind::Random, LargeSide);
    editor.dgLevel->SetSelection(TGridRect{2, 2, 4, 3});
    editor.lbTiles->SetItemIndex(HeartCrate);
    Settle();
    // Each of the two runs after the placement before it was undone, so that both find the
    // level's cells as far out of the caches as the Undo's repaint leaves them.
    bool placed = false;
    const auto undoPlacement = [&] {
        if (placed) {
            editor.miUndoClick();
            placed = false;
        }
        Settle();
    };
    TimePairs(
        state,
        [&] {
            undoPlacement();
            placed = true;
        },
        [&] { editor.lbTilesDblClick(); }, undoPlacement,
        [&] {
            std::ptrdiff_t copies = 0;
            for (const auto& column : editor.Level().Columns()) {
                copies += std::count(column.begin(), column.end(), TCell{HeartCrate});
            }
            benchmark::DoNotOptimize(copies);
        });
    undoPlacement();
}

// The framed text into the text view, against setPlainText of the joined text.
void TextViewPairs(benchmark::State& state) {
    TBrineholdEditor& editor = Editor();
    LoadLevel(editor, TMapKind::Random, LargeSide);
    TfrmTextMap dialog(&editor);
    std::string joined;
    for (const std::string& line : FramedMapText(editor.Level(), editor.LevelProperties())) {
        joined += line;
        joined += '\n';
    }
    joined.pop_back();
    const QString text = QString::fromLatin1(joined.data(), static_cast<qsizetype>(joined.size()));
    const auto nothing = [] {};
    TimePairs(
        state, nothing, [&] { editor.WriteMapText(dialog.Lines()); }, nothing,
        [&] { dialog.reMap->setPlainText(text); });
}

// The view of tiles at 25 % against the same view at 100 % painted cell by cell through the
// draw-cell handler, each repainted once (Refresh).
void Repaint25Pairs(benchmark::State& state) {
    TBrineholdEditor& editor = Editor();
    PrepareRepaint(editor);
    const auto at = [&](int cellSize, bool cellByCell) {
        editor.ConnectGridPainting();
        if (cellByCell) {
            editor.dgLevel->SetOnCellImage(nullptr);
        }
        editor.dgLevel->SetCellSize(cellSize, QPoint(0, 0));
        Settle();
    };
    const auto refresh = [&] { editor.dgLevel->Refresh(); };
    TimePairs(
        state, [&] { at(TDrawGrid::ZoomCellSizes.front(), false); }, refresh,
        [&] { at(TDrawGrid::DefaultCellSize, true); }, refresh);
    RestoreEditorPainting(editor);
}

// ---- The whole level at a glance ----

// Fit Level on the 1000 x 1000 level full of tiles, its colours made: one frame of the whole
// level (a repaint of the view, the level unchanged).
void PrepareFitLevel(TBrineholdEditor& editor) {
    LoadLevel(editor, TMapKind::TilesOnly, LargeSide);
    editor.miFitLevelClick();
    editor.dgLevel->viewport()->repaint();
    Settle();
}

void FitLevelFrame(benchmark::State& state) {
    TBrineholdEditor& editor = Editor();
    PrepareFitLevel(editor);
    QWidget* view = editor.dgLevel->viewport();
    for (auto _ : state) {
        view->repaint();
    }
    state.counters["cells_in_view"] = CellsInView(editor);
    state.counters["cells_per_pixel"] = editor.dgLevel->CellsPerPixel();
    state.counters["cell_size"] = editor.dgLevel->CellSize();
    editor.dgLevel->SetCellSize(TDrawGrid::DefaultCellSize, QPoint(0, 0));
}

// Paints the viewport with one prepared image of its size, and nothing else.
class TCopyPaint : public QObject {
  public:
    TCopyPaint(QWidget* view, QImage image) : FView(view), FImage(std::move(image)) {
        view->installEventFilter(this);
    }
    ~TCopyPaint() override { FView->removeEventFilter(this); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != FView || event->type() != QEvent::Paint) {
            return false;
        }
        QPainter painter(FView);
        painter.drawImage(0, 0, FImage);
        return true;
    }

  private:
    QWidget* FView;
    QImage FImage;
};

// The same frame's pixels, ready made, copied to the backing store.
void FitLevelCopyLimit(benchmark::State& state) {
    TBrineholdEditor& editor = Editor();
    PrepareFitLevel(editor);
    QWidget* view = editor.dgLevel->viewport();
    {
        const TCopyPaint copy(view, view->grab().toImage().convertToFormat(QImage::Format_RGB32));
        for (auto _ : state) {
            view->repaint();
        }
    }
    editor.dgLevel->SetCellSize(TDrawGrid::DefaultCellSize, QPoint(0, 0));
}

// ---- Undo of a whole-level change, against the change, both shown ----

// At Fit Level on the 1000 x 1000 level of tiles, the whole level selected, every cell is in
// view: a change of the whole level and its Undo both end in a frame of every cell. Each row
// times a command with the events that show it, the level set up for it untimed.
void PrepareUndoOfWholeLevel(TBrineholdEditor& editor) {
    PrepareFitLevel(editor);
    editor.lbTiles->SetItemIndex(WoodenCrate);
    SelectWholeLevel(editor);
}

template <typename Change>
void ShownUndo(benchmark::State& state, Change change) {
    TBrineholdEditor& editor = Editor();
    PrepareUndoOfWholeLevel(editor);
    for (auto _ : state) {
        state.PauseTiming();
        change(editor);
        Settle();
        state.ResumeTiming();
        editor.miUndoClick();
        Settle();
    }
    editor.dgLevel->SetCellSize(TDrawGrid::DefaultCellSize, QPoint(0, 0));
}

template <typename Change>
void ShownChange(benchmark::State& state, Change change) {
    TBrineholdEditor& editor = Editor();
    PrepareUndoOfWholeLevel(editor);
    for (auto _ : state) {
        change(editor);
        Settle();
        state.PauseTiming();
        editor.miUndoClick();
        Settle();
        state.ResumeTiming();
    }
    editor.dgLevel->SetCellSize(TDrawGrid::DefaultCellSize, QPoint(0, 0));
}

// The two in turn: the Undo of the change, then the change again.
template <typename Change>
void ShownUndoPairs(benchmark::State& state, Change change) {
    TBrineholdEditor& editor = Editor();
    PrepareUndoOfWholeLevel(editor);
    change(editor);
    Settle();
    const auto nothing = [] {};
    TimePairs(
        state, nothing,
        [&] {
            editor.miUndoClick();
            Settle();
        },
        nothing,
        [&] {
            change(editor);
            Settle();
        });
    editor.miUndoClick();
    editor.dgLevel->SetCellSize(TDrawGrid::DefaultCellSize, QPoint(0, 0));
}

// Delete, as the key in the grid clears the selection, and the palette's tile into every cell.
void DeleteWholeLevel(TBrineholdEditor& editor) {
    editor.btnClearClick();
}

void FillWholeLevel(TBrineholdEditor& editor) {
    editor.lbTilesDblClick();
}

void UndoDeleteOurs(benchmark::State& state) {
    ShownUndo(state, DeleteWholeLevel);
}
void UndoDeleteChange(benchmark::State& state) {
    ShownChange(state, DeleteWholeLevel);
}
void UndoDeletePairs(benchmark::State& state) {
    ShownUndoPairs(state, DeleteWholeLevel);
}
void UndoFillOurs(benchmark::State& state) {
    ShownUndo(state, FillWholeLevel);
}
void UndoFillChange(benchmark::State& state) {
    ShownChange(state, FillWholeLevel);
}
void UndoFillPairs(benchmark::State& state) {
    ShownUndoPairs(state, FillWholeLevel);
}

// The overview window shown beside the editor, the 1000 x 1000 level drawn in it.
TOverview& ShownOverview(TBrineholdEditor& editor) {
    LoadLevel(editor, TMapKind::Random, LargeSide);
    if (!editor.miOverview->isChecked()) {
        editor.miOverview->trigger();
    }
    Settle();
    editor.ovLevel->Picture();
    Settle();
    return *editor.ovLevel;
}

void HideOverview(TBrineholdEditor& editor) {
    if (editor.miOverview->isChecked()) {
        editor.miOverview->trigger();
    }
    Settle();
}

// The overview after a one-cell edit: the pixels over the cell drawn again and shown.
void OverviewCellOurs(benchmark::State& state) {
    TBrineholdEditor& editor = Editor();
    TOverview& overview = ShownOverview(editor);
    const TGridRect cell{500, 500, 500, 500};
    for (auto _ : state) {
        overview.CellsChanged(cell);
        QCoreApplication::sendPostedEvents();
    }
    HideOverview(editor);
}

// Painting the pixel over that cell in the overview, as it is.
void OverviewCellLimit(benchmark::State& state) {
    TBrineholdEditor& editor = Editor();
    TOverview& overview = ShownOverview(editor);
    const QRect pixel = overview.PixelsOf(TGridRect{500, 500, 500, 500});
    for (auto _ : state) {
        overview.update(pixel);
        QCoreApplication::sendPostedEvents();
    }
    HideOverview(editor);
}

// The overview after a fill of the whole level, as the window tells it; the counters check
// that a real fill draws its picture once.
void OverviewFillOurs(benchmark::State& state) {
    TBrineholdEditor& editor = Editor();
    TOverview& overview = ShownOverview(editor);
    const TGridRect level{0, 0, LargeSide - 1, LargeSide - 1};
    for (auto _ : state) {
        overview.CellsChanged(level);
        QCoreApplication::sendPostedEvents();
    }
    const qint64 before = overview.DrawnPixels();
    editor.lbTiles->SetItemIndex(WoodenCrate);
    editor.dgLevel->SetSelection(level);
    editor.lbTilesDblClick();
    Settle();
    state.counters["drawn_pixels"] = static_cast<double>(overview.DrawnPixels() - before);
    state.counters["picture_pixels"] = overview.Picture().width() * overview.Picture().height();
    HideOverview(editor);
}

// Drawing the overview's pixels once from the level, and showing them.
void OverviewDrawLimit(benchmark::State& state) {
    TBrineholdEditor& editor = Editor();
    TOverview& overview = ShownOverview(editor);
    for (auto _ : state) {
        overview.AllCellsChanged();
        QCoreApplication::sendPostedEvents();
    }
    HideOverview(editor);
}

// ---- The text view ----

void TextViewOurs(benchmark::State& state) {
    TBrineholdEditor& editor = Editor();
    LoadLevel(editor, TMapKind::Random, static_cast<int>(state.range(0)));
    TfrmTextMap dialog(&editor);
    for (auto _ : state) {
        editor.WriteMapText(dialog.Lines());
    }
}

void TextViewBaseline(benchmark::State& state) {
    TBrineholdEditor& editor = Editor();
    LoadLevel(editor, TMapKind::Random, static_cast<int>(state.range(0)));
    TfrmTextMap dialog(&editor);
    std::string joined;
    for (const std::string& line : FramedMapText(editor.Level(), editor.LevelProperties())) {
        joined += line;
        joined += '\n';
    }
    joined.pop_back();
    const QString text = QString::fromLatin1(joined.data(), static_cast<qsizetype>(joined.size()));
    for (auto _ : state) {
        dialog.reMap->setPlainText(text);
    }
}

// ---- Memory ----

long ResidentKilobytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// In a process of its own: a fresh editor, then the same editor holding a 1000 x 1000 level,
// its snapshot and a copied block of the whole level.
void MemoryOurs(benchmark::State& state) {
    if (EditorSlot()) {
        state.SkipWithError("needs a fresh process: run it alone with --benchmark_filter=memory");
        return;
    }
    const QString map = MapFilePath(TMapKind::Random, LargeSide);
    TBrineholdEditor& editor = Editor();
    Settle();
    const long fresh = ResidentKilobytes();
    for (auto _ : state) {
        editor.LoadMap(map);
        editor.TakeUndoSnapshot();
        SelectWholeLevel(editor);
        editor.miCopyClick();
        editor.dgLevel->Refresh();
        Settle();
    }
    // The map check after Open runs on a thread of the pool: the level is measured once it is
    // done and its memory given back.
    QThreadPool::globalInstance()->waitForDone();
    Settle();
    const long loaded = ResidentKilobytes();
    state.counters["fresh_mb"] = static_cast<double>(fresh) / 1024;
    state.counters["loaded_mb"] = static_cast<double>(loaded) / 1024;
}

BENCHMARK(PlacementOurs)->Name("placement/ours")->Apply(SideArguments);
BENCHMARK(PlacementBaseline)->Name("placement/baseline")->Apply(SideArguments);
// Each row right before the parts of its floor, so that both are timed under the same load;
// the parts every command shares are timed again beside each.
BENCHMARK(FillOurs)->Name("fill/ours")->Apply(SideArguments);
BENCHMARK(SnapshotLimit)->Name("limit/snapshot")->Apply(SideArguments);
BENCHMARK(FillWritesLimit)->Name("limit/fill_writes")->Apply(SideArguments);
BENCHMARK(ViewPaintLimit)->Name("limit/view_paint")->Apply(SideArguments);
BENCHMARK(ClearOurs)->Name("clear/ours")->Apply(SideArguments);
BENCHMARK(SnapshotLimit)->Name("limit/clear_snapshot")->Apply(SideArguments);
BENCHMARK(ClearWritesLimit)->Name("limit/clear_writes")->Apply(SideArguments);
BENCHMARK(ViewPaintLimit)->Name("limit/clear_view_paint")->Apply(SideArguments);
BENCHMARK(PasteOurs)->Name("paste/ours")->Apply(SideArguments);
BENCHMARK(SnapshotLimit)->Name("limit/paste_snapshot")->Apply(SideArguments);
BENCHMARK(PasteWritesLimit)->Name("limit/paste_writes")->Apply(SideArguments);
BENCHMARK(ViewPaintLimit)->Name("limit/paste_view_paint")->Apply(SideArguments);
BENCHMARK(BrushOurs)->Name("brush/ours")->Apply(SideArguments);
BENCHMARK(BrushPaintLimit)->Name("limit/brush_paint")->Apply(SideArguments);
BENCHMARK(StampOurs)->Name("stamp/ours")->Apply(SideArguments);
BENCHMARK(StampPaintLimit)->Name("limit/stamp_paint")->Apply(SideArguments);
BENCHMARK(FloodFillOurs)->Name("floodfill/ours")->Apply(SideArguments);
BENCHMARK(RectangleOurs)->Name("rectangle/ours")->Apply(SideArguments);
BENCHMARK(HistoryOurs)->Name("history/ours")->Apply(SideArguments)->Iterations(20);
BENCHMARK(UndoExchangeLimit)->Name("limit/undo_exchange")->Apply(SideArguments);
BENCHMARK(RefreshAfterEditsLimit)
    ->Name("limit/refresh_after_edits")
    ->Apply(SideArguments)
    ->Iterations(20);
BENCHMARK(OpenOurs)->Name("open/ours")->Apply(SideArguments);
BENCHMARK(OpenLimit)->Name("open/limit")->Apply(SideArguments);
BENCHMARK(SaveOurs)->Name("save/ours")->Apply(SideArguments);
BENCHMARK(SaveLimit)->Name("save/limit")->Apply(SideArguments);
BENCHMARK(RepaintOurs)->Name("repaint/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(RepaintZoomedOut)->Name("repaint25/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(RepaintCellByCell)->Name("repaint/cell_by_cell")->Unit(benchmark::kMillisecond);
BENCHMARK(RepaintLiteral)->Name("repaint/baseline")->Unit(benchmark::kMillisecond);
BENCHMARK(OpenPairs)->Name("pairs/open")->Iterations(1)->UseRealTime();
BENCHMARK(SavePairs)->Name("pairs/save")->Iterations(1)->UseRealTime();
BENCHMARK(FillPairs)->Name("pairs/fill")->Iterations(1)->UseRealTime();
BENCHMARK(ClearPairs)->Name("pairs/clear")->Iterations(1)->UseRealTime();
BENCHMARK(PastePairs)->Name("pairs/paste")->Iterations(1)->UseRealTime();
BENCHMARK(FloodFillPairs)->Name("pairs/floodfill")->Iterations(1)->UseRealTime();
BENCHMARK(RectanglePairs)->Name("pairs/rectangle")->Iterations(1)->UseRealTime();
BENCHMARK(PlacementPairs)->Name("pairs/placement")->Iterations(1)->UseRealTime();
BENCHMARK(TextViewPairs)->Name("pairs/textview")->Iterations(1)->UseRealTime();
BENCHMARK(Repaint25Pairs)->Name("pairs/repaint25")->Iterations(1)->UseRealTime();
BENCHMARK(FitLevelFrame)->Name("fitlevel/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(FitLevelCopyLimit)->Name("fitlevel/limit")->Unit(benchmark::kMicrosecond);
BENCHMARK(UndoDeleteOurs)->Name("undo_delete/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(UndoDeleteChange)->Name("undo_delete/change")->Unit(benchmark::kMillisecond);
BENCHMARK(UndoDeletePairs)->Name("pairs/undo_delete")->Iterations(1)->UseRealTime();
BENCHMARK(UndoFillOurs)->Name("undo_fill/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(UndoFillChange)->Name("undo_fill/change")->Unit(benchmark::kMillisecond);
BENCHMARK(UndoFillPairs)->Name("pairs/undo_fill")->Iterations(1)->UseRealTime();
BENCHMARK(OverviewCellOurs)->Name("overview_cell/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(OverviewCellLimit)->Name("overview_cell/limit")->Unit(benchmark::kMicrosecond);
BENCHMARK(OverviewFillOurs)->Name("overview_fill/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(OverviewDrawLimit)->Name("overview_fill/limit")->Unit(benchmark::kMicrosecond);
BENCHMARK(TextViewOurs)->Name("textview/ours")->Apply(SideArguments);
BENCHMARK(TextViewBaseline)->Name("textview/baseline")->Apply(SideArguments);
// The window's share of a recovery copy: the level and its properties copied and handed to the
// writer, whose thread builds and writes the bytes meanwhile.
void RecoveryHandOver(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    TBrineholdEditor& editor = Editor();
    LoadLevel(editor, TMapKind::Random, side);
    const QTemporaryDir folder;
    TRecoveryWriter writer(folder.path(), [](const QString&) {});
    for (auto _ : state) {
        writer.Write(editor.RecoveryLevel());
    }
    writer.Wait();
}

// The writer's share: the bytes built and written whole, for what it tells.
void RecoveryWrite(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    TBrineholdEditor& editor = Editor();
    LoadLevel(editor, TMapKind::Random, side);
    const QTemporaryDir folder;
    TRecoveryWriter writer(folder.path(), [](const QString&) {});
    const TRecoveryLevel level = editor.RecoveryLevel();
    for (auto _ : state) {
        writer.Write(level);
        writer.Wait();
    }
}

BENCHMARK(RecoveryHandOver)->Name("recovery/handover")->Apply(SideArguments);
BENCHMARK(RecoveryWrite)->Name("recovery/write")->Apply(SideArguments);
BENCHMARK(MemoryOurs)->Name("memory/ours")->Iterations(1)->Repetitions(1);

}  // namespace
}  // namespace lodeforge::bench

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // The recovery copies of the levels measured go to a folder of this run.
    const QTemporaryDir state;
    qputenv("XDG_STATE_HOME", state.path().toLocal8Bit());
    lodeforge::TApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    lodeforge::bench::EditorSlot().reset();
    benchmark::Shutdown();
    return 0;
}
