// A long random run of editing commands, applied both to the level document the editor window
// runs on and to a small model of the editor written on plain arrays. After every command the
// two must agree on every stored cell, both grids' shapes, the copied block, the selection and
// which commands are available, and the document must keep its grid invariants.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "GridMatchers.h"
#include "common/CellLine.h"
#include "editing/LevelDocument.h"
#include "mapformat/MapFile.h"

namespace lodeforge {
namespace {

// ---- The commands ----

enum class TCommand {
    Select,
    Place,
    Clear,
    Copy,
    Cut,
    Paste,
    Undo,
    Redo,
    Width,
    Height,
    NewLevel,
    SaveAndLoad,
    Stroke,     // the Brush, or the Eraser for position -1
    Rectangle,  // the Rectangle tool
    FloodFill,  // the Fill tool
    Replace,
    Return,
};

// One command with its raw random input. What the input means (which cells a selection covers)
// is worked out when the command runs, against the grid view's counts at that moment, so that a
// shortened run still gives selections inside the view.
struct TStep {
    TCommand Command;
    std::uint32_t A = 0, B = 0, C = 0, D = 0;
    int Value = 0;  // the typed width or height
};

std::string Describe(const TStep& step) {
    std::ostringstream text;
    switch (step.Command) {
        case TCommand::Select:
            text << "Select(" << step.A << ", " << step.B << ", " << step.C << ", " << step.D
                 << ")";
            break;
        case TCommand::Place:
            text << "Place(position " << static_cast<int>(step.A % 35) - 1 << ")";
            break;
        case TCommand::Clear:
            text << "Clear";
            break;
        case TCommand::Copy:
            text << "Copy";
            break;
        case TCommand::Cut:
            text << "Cut";
            break;
        case TCommand::Paste:
            text << "Paste";
            break;
        case TCommand::Undo:
            text << "Undo";
            break;
        case TCommand::Redo:
            text << "Redo";
            break;
        case TCommand::Width:
            text << "Width(" << step.Value << ")";
            break;
        case TCommand::Height:
            text << "Height(" << step.Value << ")";
            break;
        case TCommand::NewLevel:
            text << "NewLevel";
            break;
        case TCommand::SaveAndLoad:
            text << "SaveAndLoad";
            break;
        case TCommand::Stroke:
            text << "Stroke(position " << static_cast<int>(step.A % 35) - 1 << ", " << step.B
                 << ")";
            break;
        case TCommand::Rectangle:
            text << "Rectangle(position " << static_cast<int>(step.A % 35) - 1 << ", " << step.B
                 << ", " << step.C << ", " << step.D << ")";
            break;
        case TCommand::FloodFill:
            text << "FloodFill(position " << static_cast<int>(step.A % 35) - 1 << ", " << step.B
                 << ", " << step.C << ")";
            break;
        case TCommand::Replace:
            text << "Replace(" << static_cast<int>(step.C % 35) - 1 << " by "
                 << static_cast<int>(step.D % 35) - 1
                 << (step.B % 2 == 0 ? ", selection)" : ", level)");
            break;
        case TCommand::Return:
            text << "Return(" << step.A << ")";
            break;
    }
    return text.str();
}

// A typed width or height: mostly an ordinary size, sometimes 0 or negative (ignored), now and
// then far past any limit.
int TypedSize(std::mt19937& random) {
    const std::uint32_t kind = random() % 100;
    if (kind < 8) {
        return -static_cast<int>(random() % 6);
    }
    if (kind < 9) {
        return 65536;
    }
    if (kind < 40) {
        return 1 + static_cast<int>(random() % 40);  // often narrower than the stored extent
    }
    return 1 + static_cast<int>(random() % 120);
}

std::vector<TStep> RandomSteps(std::uint32_t seed, int count) {
    std::mt19937 random(seed);
    // Relative weights, in the order of TCommand.
    static constexpr int Weights[] = {22, 22, 6, 8, 4, 10, 8, 5, 6, 6, 1, 2, 10, 5, 5, 4, 4};
    int total = 0;
    for (int weight : Weights) {
        total += weight;
    }
    std::vector<TStep> steps;
    steps.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        int pick = static_cast<int>(random() % static_cast<std::uint32_t>(total));
        int command = 0;
        while (pick >= Weights[command]) {
            pick -= Weights[command++];
        }
        TStep step{static_cast<TCommand>(command)};
        step.A = random();
        step.B = random();
        step.C = random();
        step.D = random();
        if (step.Command == TCommand::Width || step.Command == TCommand::Height) {
            step.Value = TypedSize(random);
        }
        steps.push_back(step);
    }
    return steps;
}

// The rectangle a Select step picks inside `columns` x `rows` cells: mostly a few cells, now and
// then a large block.
TGridRect PickSelection(const TStep& step, int columns, int rows) {
    const auto extent = [](std::uint32_t raw, int start, int count) {
        const int room = count - start;
        const int limit = raw % 8 == 0 ? room : std::min(room, 4);
        return start + static_cast<int>(raw / 8 % static_cast<std::uint32_t>(limit));
    };
    const int left = static_cast<int>(step.A % static_cast<std::uint32_t>(columns));
    const int top = static_cast<int>(step.B % static_cast<std::uint32_t>(rows));
    return TGridRect{left, top, extent(step.C, left, columns), extent(step.D, top, rows)};
}

int PositionOf(const TStep& step) {
    return static_cast<int>(step.A % 35) - 1;
}

// Replace: the tile replaced and its replacement, in the selection or the whole view.
int FromOf(const TStep& step) {
    return static_cast<int>(step.C % 35) - 1;
}
int ToOf(const TStep& step) {
    return static_cast<int>(step.D % 35) - 1;
}
TGridRect ReplaceArea(const TStep& step, const TGridRect& selection, int columns, int rows) {
    return step.B % 2 == 0 ? selection : TGridRect{0, 0, columns - 1, rows - 1};
}

// The cells a Stroke step's pointer is pressed on and moved to, inside `columns` x `rows`:
// mostly near each other, now and then across the view, sometimes twice the same.
std::vector<TCellPos> PickStrokePath(const TStep& step, int columns, int rows) {
    std::mt19937 random(step.B);
    std::vector<TCellPos> path{{static_cast<int>(random() % static_cast<unsigned>(columns)),
                                static_cast<int>(random() % static_cast<unsigned>(rows))}};
    const int moves = static_cast<int>(random() % 5);
    for (int i = 0; i < moves; ++i) {
        const bool far = random() % 4 == 0;
        const auto next = [&](int at, int count) {
            const int reach = far ? count : 3;
            const int moved =
                at + static_cast<int>(random() % static_cast<unsigned>(2 * reach + 1)) - reach;
            return std::clamp(moved, 0, count - 1);
        };
        path.push_back({next(path.back().Column, columns), next(path.back().Row, rows)});
    }
    return path;
}

// The cells a stroke along `path` crosses, in order, as the grid reports them: the pressed cell,
// then for each move to another cell the line's cells after the one it starts from.
std::vector<std::vector<TCellPos>> StrokeSegments(const std::vector<TCellPos>& path) {
    std::vector<std::vector<TCellPos>> segments{{path[0]}};
    for (std::size_t i = 1; i < path.size(); ++i) {
        const TCellPos from = path[i - 1];
        const TCellPos to = path[i];
        if (from == to) {
            continue;
        }
        std::vector<TCellPos> segment;
        ForEachCellOnLine(from.Column, from.Row, to.Column, to.Row, [&](int column, int row) {
            if (TCellPos{column, row} != from) {
                segment.push_back({column, row});
            }
        });
        segments.push_back(segment);
    }
    return segments;
}

TCellPos PickCell(const TStep& step, int columns, int rows) {
    return {static_cast<int>(step.B % static_cast<std::uint32_t>(columns)),
            static_cast<int>(step.C % static_cast<std::uint32_t>(rows))};
}

// ---- The document, with a view that shows its changes ----

// The grid view's part: its counts and the selection, which collapses to the current cell (its
// bottom-right corner here, moved inside the counts) whenever a count really changes.
struct TGridView {
    int ColCount = NewLevelSize;
    int RowCount = NewLevelSize;
    TGridRect Selection;

    TCellPos Current() const { return {Selection.Right, Selection.Bottom}; }
    void Collapse() {
        const int column = std::clamp(Selection.Right, 0, ColCount - 1);
        const int row = std::clamp(Selection.Bottom, 0, RowCount - 1);
        Selection = TGridRect{column, row, column, row};
    }
    void SetColCount(int count) {
        if (count != ColCount) {
            ColCount = count;
            Collapse();
        }
    }
    void SetRowCount(int count) {
        if (count != RowCount) {
            RowCount = count;
            Collapse();
        }
    }
    void Show(const TLevelChange& change) {
        if (change.ColumnCount) {
            SetColCount(*change.ColumnCount);
        }
        if (change.RowCount) {
            SetRowCount(*change.RowCount);
        }
        if (change.Selection) {
            Selection = *change.Selection;
        }
    }
};

// The document driven as the window's handlers drive it: the selection read from the view, the
// change shown, the width and height fields raising a change only when their value changes, and
// the disabled menu commands not run.
class TDocumentUnderTest {
  public:
    TDocumentUnderTest() {
        Document.KeepTileCounts(true);
        NewLevel();
    }

    void Run(const TStep& step) {
        switch (step.Command) {
            case TCommand::Select:
                View.Selection = PickSelection(step, View.ColCount, View.RowCount);
                break;
            case TCommand::Place:
                View.Show(Document.PlaceTile(View.Selection, PositionOf(step)));
                break;
            case TCommand::Clear:
                View.Show(Document.Clear(View.Selection));
                break;
            case TCommand::Copy:
                View.Show(Document.Copy(View.Selection));
                break;
            case TCommand::Cut:
                View.Show(Document.Copy(View.Selection));
                View.Show(Document.Clear(View.Selection));
                break;
            case TCommand::Paste:
                if (Document.PasteEnabled()) {
                    View.Show(Document.Paste(View.Selection));
                }
                break;
            case TCommand::Undo:
                if (Document.UndoState().UndoEnabled) {
                    View.Show(Document.Undo());
                }
                break;
            case TCommand::Redo:
                if (Document.UndoState().RedoEnabled) {
                    View.Show(Document.Redo());
                }
                break;
            case TCommand::Width:
                SetFieldWidth(step.Value);
                break;
            case TCommand::Height:
                SetFieldHeight(step.Value);
                break;
            case TCommand::NewLevel:
                NewLevel();
                break;
            case TCommand::SaveAndLoad:
                SaveAndLoad();
                break;
            case TCommand::Stroke: {
                const auto segments =
                    StrokeSegments(PickStrokePath(step, View.ColCount, View.RowCount));
                const TCellPos first = segments[0][0];
                const int position = PositionOf(step);
                View.Show(position < 0 ? Document.BeginEraser(first)
                                       : Document.BeginBrush(first, position));
                for (std::size_t i = 1; i < segments.size(); ++i) {
                    View.Show(Document.ContinueStroke(segments[i]));
                }
                Document.EndStroke();
                break;
            }
            case TCommand::Rectangle:
                View.Show(Document.PaintRectangle(PickSelection(step, View.ColCount, View.RowCount),
                                                  PositionOf(step)));
                break;
            case TCommand::FloodFill:
                View.Show(Document.Fill(PickCell(step, View.ColCount, View.RowCount),
                                        PositionOf(step), View.ColCount, View.RowCount));
                break;
            case TCommand::Replace:
                View.Show(Document.ReplaceTile(
                    ReplaceArea(step, View.Selection, View.ColCount, View.RowCount), FromOf(step),
                    ToOf(step)));
                break;
            case TCommand::Return:
                View.Show(Document.ReturnTo(static_cast<int>(
                    step.A % static_cast<std::uint32_t>(Document.History().Count()))));
                break;
        }
    }

    TLevelDocument Document;
    TGridView View;
    int FieldWidth = NewLevelSize;
    int FieldHeight = NewLevelSize;

  private:
    void SetFieldWidth(int width) {
        if (width != FieldWidth) {
            FieldWidth = width;
            View.Show(Document.SetWidth(width));
        }
    }
    void SetFieldHeight(int height) {
        if (height != FieldHeight) {
            FieldHeight = height;
            View.Show(Document.SetHeight(height));
        }
    }
    void NewLevel() { ShowWholeLevel(Document.NewLevel(View.Selection, View.Current())); }
    // Save writes what the fields show, as typed; the load sets the fields to what it reports.
    void SaveAndLoad() {
        TLevelProperties properties;
        properties.Width = FieldWidth;
        properties.Height = FieldHeight;
        TMapFile map;
        try {
            map = ReadMapFile(WriteMapFile(Document.Level(), properties), "soak.txt");
        } catch (const TMapFileError&) {
            return;  // a size past the limits, or no map line: refused, nothing changes
        }
        ShowWholeLevel(Document.LoadMap(map, properties, View.Selection, View.Current()));
    }
    // As the window shows a new or loaded level: the fields show its size, raising no change.
    void ShowWholeLevel(const TWholeLevelChange& whole) {
        FieldWidth = whole.Properties.Width;
        FieldHeight = whole.Properties.Height;
        View.Show(whole.Change);
    }
};

// ---- The model ----

// The editor as its behaviour reads, on plain arrays indexed [column][row]. Cells outside the
// stored level are never read or written; a copied cell outside it copies as empty.
class TModel {
  public:
    using TArray = std::vector<std::vector<std::int8_t>>;

    TModel() { NewLevel(); }

    void Run(const TStep& step) {
        switch (step.Command) {
            case TCommand::Select:
                View.Selection = PickSelection(step, View.ColCount, View.RowCount);
                break;
            case TCommand::Place:
                Place(PositionOf(step));
                Recorded();
                break;
            case TCommand::Clear:
                Snapshot();
                Fill(View.Selection, -1);
                Recorded();
                break;
            case TCommand::Copy:
                Copy();
                break;
            case TCommand::Cut:
                Copy();
                Snapshot();
                Fill(View.Selection, -1);
                Recorded();
                break;
            case TCommand::Paste:
                if (PasteOn) {
                    Paste();
                    Recorded();
                }
                break;
            case TCommand::Undo:
                if (UndoOn) {
                    UndoOn = false;
                    RedoOn = true;
                    Exchange();
                    Recorded();
                }
                break;
            case TCommand::Redo:
                if (RedoOn) {
                    UndoOn = true;
                    RedoOn = false;
                    Exchange();
                    Recorded();
                }
                break;
            case TCommand::Width:
                if (step.Value != FieldWidth) {
                    FieldWidth = step.Value;
                    Widen(step.Value);
                }
                break;
            case TCommand::Height:
                if (step.Value != FieldHeight) {
                    FieldHeight = step.Value;
                    Heighten(step.Value);
                }
                break;
            case TCommand::NewLevel:
                NewLevel();
                break;
            case TCommand::SaveAndLoad:
                SaveAndLoad();
                break;
            // A gesture that takes the snapshot is one change in the history.
            case TCommand::Stroke:
                RecordedIfSnapshot([&] { Stroke(step); });
                break;
            case TCommand::Rectangle:
                RecordedIfSnapshot([&] {
                    Rectangle(PickSelection(step, View.ColCount, View.RowCount), PositionOf(step));
                });
                break;
            case TCommand::FloodFill:
                RecordedIfSnapshot([&] {
                    FloodFill(PickCell(step, View.ColCount, View.RowCount), PositionOf(step));
                });
                break;
            case TCommand::Replace:
                Replace(ReplaceArea(step, View.Selection, View.ColCount, View.RowCount),
                        FromOf(step), ToOf(step));
                Recorded();
                break;
            case TCommand::Return:
                Return(static_cast<int>(step.A % static_cast<std::uint32_t>(States.size())));
                Recorded();
                break;
        }
    }

    int Columns() const { return static_cast<int>(Level.size()); }
    int Rows() const { return Level.empty() ? 0 : static_cast<int>(Level[0].size()); }

    TArray Level, Saved, Block;  // Saved is the undo snapshot
    std::vector<TArray> States;  // the level after each change the history holds, newest first
    int Snapshots = 0;
    bool UndoOn = false, RedoOn = false, PasteOn = false;
    TGridView View;
    int FieldWidth = 0, FieldHeight = 0;

  private:
    static constexpr int MostColumnsOrRows = 65535;
    static constexpr long long MostCells = 16'777'216;

    bool Stored(int column, int row) const {
        return column >= 0 && column < Columns() && row >= 0 &&
               row < static_cast<int>(Level[column].size());
    }
    void Snapshot() {
        UndoOn = true;
        RedoOn = false;
        Saved = Level;
        ++Snapshots;
    }
    template <typename TGesture>
    void RecordedIfSnapshot(TGesture gesture) {
        const int before = Snapshots;
        gesture();
        if (Snapshots != before) {
            Recorded();
        }
    }
    // The history holds the last 100 changes.
    void Recorded() {
        States.insert(States.begin(), Level);
        if (States.size() > 100) {
            States.pop_back();
        }
    }
    void StartHistory() { States.assign(1, Level); }
    void Replace(const TGridRect& area, int from, int to) {
        Snapshot();
        const auto value = static_cast<std::int8_t>(to);
        std::vector<std::pair<int, int>> matches;
        for (int column = area.Left; column <= area.Right; ++column) {
            for (int row = area.Top; row <= area.Bottom; ++row) {
                if (Stored(column, row) &&
                    (from < 0 ? Level[column][row] < 0 : Level[column][row] == from)) {
                    matches.emplace_back(column, row);
                }
            }
        }
        if (matches.empty()) {
            return;
        }
        if (!IsSingleInstanceTile(to)) {
            for (const auto& [column, row] : matches) {
                Level[column][row] = value;
            }
            return;
        }
        for (const auto& [column, row] : matches) {
            Level[column][row] = -1;
        }
        for (auto& column : Level) {
            for (auto& cell : column) {
                if (cell == value) {
                    cell = -1;
                }
            }
        }
        Level[matches.front().first][matches.front().second] = value;
    }
    // Cell values of the state after the chosen change; a cell it did not have is empty.
    void Return(int index) {
        Snapshot();
        const TArray& state = States[static_cast<std::size_t>(index)];
        for (std::size_t i = 0; i < Level.size(); ++i) {
            for (std::size_t j = 0; j < Level[i].size(); ++j) {
                Level[i][j] = i < state.size() && j < state[i].size() ? state[i][j] : -1;
            }
        }
    }
    void Fill(const TGridRect& rect, std::int8_t value) {
        for (int column = rect.Left; column <= rect.Right; ++column) {
            for (int row = rect.Top; row <= rect.Bottom; ++row) {
                if (Stored(column, row)) {
                    Level[column][row] = value;
                }
            }
        }
    }
    void Place(int position) {
        Snapshot();
        const auto value = static_cast<std::int8_t>(position);
        if (!IsSingleInstanceTile(position)) {
            Fill(View.Selection, value);
            return;
        }
        for (auto& column : Level) {
            for (auto& cell : column) {
                if (cell == value) {
                    cell = -1;
                }
            }
        }
        Fill(TGridRect{View.Selection.Left, View.Selection.Top, View.Selection.Left,
                       View.Selection.Top},
             value);
    }
    // ---- The painting tools: a change takes the snapshot only when it changes a cell ----

    int CountOf(std::int8_t value) const {
        int count = 0;
        for (const auto& column : Level) {
            count += static_cast<int>(std::count(column.begin(), column.end(), value));
        }
        return count;
    }
    // Whether placing `position` into `rect` changes a cell.
    bool Changes(const TGridRect& rect, int position) const {
        const auto value = static_cast<std::int8_t>(position);
        if (IsSingleInstanceTile(position)) {
            return Level[rect.Left][rect.Top] != value || CountOf(value) > 1;
        }
        for (int column = rect.Left; column <= rect.Right; ++column) {
            for (int row = rect.Top; row <= rect.Bottom; ++row) {
                if (Level[column][row] != value) {
                    return true;
                }
            }
        }
        return false;
    }
    // Placing by the placement rule, without the snapshot.
    void PlaceInto(const TGridRect& rect, int position) {
        const auto value = static_cast<std::int8_t>(position);
        if (!IsSingleInstanceTile(position)) {
            Fill(rect, value);
            return;
        }
        for (auto& column : Level) {
            std::replace(column.begin(), column.end(), value, std::int8_t{-1});
        }
        Level[rect.Left][rect.Top] = value;
    }
    // The whole stroke at once: a single-instance tile ends in the last cell alone, the cells it
    // crossed as they were; anything else (the eraser too) goes into every cell crossed.
    void Stroke(const TStep& step) {
        const int position = PositionOf(step);
        const auto value = static_cast<std::int8_t>(position);
        const auto segments = StrokeSegments(PickStrokePath(step, View.ColCount, View.RowCount));
        std::vector<TCellPos> cells;
        for (const auto& segment : segments) {
            cells.insert(cells.end(), segment.begin(), segment.end());
        }
        const TCellPos first = cells.front();
        const TCellPos last = cells.back();
        if (IsSingleInstanceTile(position)) {
            if (Changes({first.Column, first.Row, first.Column, first.Row}, position) ||
                segments.size() > 1) {
                Snapshot();
                PlaceInto({last.Column, last.Row, last.Column, last.Row}, position);
            }
            return;
        }
        if (std::any_of(cells.begin(), cells.end(),
                        [&](TCellPos cell) { return Level[cell.Column][cell.Row] != value; })) {
            Snapshot();
            for (const TCellPos cell : cells) {
                Level[cell.Column][cell.Row] = value;
            }
        }
    }
    void Rectangle(const TGridRect& rect, int position) {
        if (Changes(rect, position)) {
            Snapshot();
            PlaceInto(rect, position);
        }
    }
    void FloodFill(TCellPos start, int position) {
        const TGridRect clicked{start.Column, start.Row, start.Column, start.Row};
        if (!Changes(clicked, position)) {
            return;
        }
        Snapshot();
        if (IsSingleInstanceTile(position)) {
            PlaceInto(clicked, position);
            return;
        }
        const std::int8_t old = Level[start.Column][start.Row];
        std::vector<TCellPos> pending{start};
        while (!pending.empty()) {
            const TCellPos cell = pending.back();
            pending.pop_back();
            if (cell.Column < 0 || cell.Row < 0 || cell.Column >= View.ColCount ||
                cell.Row >= View.RowCount || Level[cell.Column][cell.Row] != old) {
                continue;
            }
            Level[cell.Column][cell.Row] = static_cast<std::int8_t>(position);
            pending.push_back({cell.Column + 1, cell.Row});
            pending.push_back({cell.Column - 1, cell.Row});
            pending.push_back({cell.Column, cell.Row + 1});
            pending.push_back({cell.Column, cell.Row - 1});
        }
    }

    void Copy() {
        PasteOn = true;
        const TGridRect& s = View.Selection;
        Block.assign(static_cast<std::size_t>(s.Right - s.Left + 1),
                     std::vector<std::int8_t>(static_cast<std::size_t>(s.Bottom - s.Top + 1), -1));
        for (int column = s.Left; column <= s.Right; ++column) {
            for (int row = s.Top; row <= s.Bottom; ++row) {
                if (Stored(column, row)) {
                    Block[column - s.Left][row - s.Top] = Level[column][row];
                }
            }
        }
    }
    // The selection is narrowed to the target cell and grows over each pasted cell in turn; a
    // paste that writes no cell at all leaves it as it was.
    void Paste() {
        Snapshot();
        const int left = View.Selection.Left;
        const int top = View.Selection.Top;
        TGridRect selection = View.Selection;
        bool any = false;
        for (int i = 0; i < static_cast<int>(Block.size()); ++i) {
            if (left + i >= Columns()) {
                break;
            }
            selection.Right = left + i;
            for (int j = 0; j < static_cast<int>(Block[i].size()); ++j) {
                if (top + j >= Rows()) {
                    break;
                }
                selection.Bottom = top + j;
                Level[left + i][top + j] = Block[i][j];
                any = true;
            }
        }
        if (any) {
            View.Selection = selection;
        }
    }
    void Exchange() {
        for (std::size_t i = 0; i < Level.size() && i < Saved.size(); ++i) {
            for (std::size_t j = 0; j < Level[i].size() && j < Saved[i].size(); ++j) {
                std::swap(Level[i][j], Saved[i][j]);
            }
        }
    }
    bool Refused(int size, int other) const {
        return size <= 0 || size > MostColumnsOrRows ||
               static_cast<long long>(size) * other > MostCells;
    }
    // New columns are as tall as the level's first; the snapshot gains the columns it lacks.
    void Widen(int width) {
        if (Refused(width, Rows())) {
            return;
        }
        View.SetColCount(width);
        const std::vector<std::int8_t> empty(static_cast<std::size_t>(Rows()), -1);
        while (Columns() < width) {
            Level.push_back(empty);
        }
        while (static_cast<int>(Saved.size()) < width) {
            Saved.push_back(empty);
        }
    }
    // Every column grows to the new height with empty cells; a snapshot column only gains the
    // cells it lacks.
    void Heighten(int height) {
        if (Refused(height, Columns())) {
            return;
        }
        View.SetRowCount(height);
        if (height <= Rows()) {
            return;
        }
        for (std::size_t i = 0; i < Level.size(); ++i) {
            Level[i].resize(static_cast<std::size_t>(height), -1);
            if (i < Saved.size() && static_cast<int>(Saved[i].size()) < height) {
                Saved[i].resize(static_cast<std::size_t>(height), -1);
            }
        }
    }
    void NewLevel() {
        FieldWidth = FieldHeight = 40;
        View.SetColCount(40);
        View.SetRowCount(40);
        Level.assign(40, std::vector<std::int8_t>(40, -1));
        // A selection left reaching past the fresh level collapses onto its current cell.
        if (View.Selection.Right >= 40 || View.Selection.Bottom >= 40) {
            View.Collapse();
        }
        Snapshot();
        StartHistory();
    }
    static int InFieldRange(int value) { return std::clamp(value, 20, 1000); }
    // The file holds the fields' extent of visible cells; a file without map lines, or too
    // large to take, is refused and nothing changes. Every tile survives the trip unchanged.
    void SaveAndLoad() {
        const int width = std::max(FieldWidth, 0);
        const int height = FieldHeight;
        if (height <= 0 || width > MostColumnsOrRows || height > MostColumnsOrRows) {
            return;
        }
        const int columns = std::max(width, 20);
        const int rows = std::max(height, 20);
        if (static_cast<long long>(columns) * rows > MostCells) {
            return;
        }
        TArray loaded(static_cast<std::size_t>(columns),
                      std::vector<std::int8_t>(static_cast<std::size_t>(rows), -1));
        for (int column = 0; column < width; ++column) {
            for (int row = 0; row < height; ++row) {
                if (Stored(column, row)) {
                    loaded[column][row] = Level[column][row];
                }
            }
        }
        Level = std::move(loaded);
        FieldWidth = InFieldRange(width);
        FieldHeight = InFieldRange(height);
        View.SetColCount(FieldWidth);
        View.SetRowCount(FieldHeight);
        // A selection left past the smaller level collapses onto its current cell.
        if (View.Selection.Right >= columns || View.Selection.Bottom >= rows) {
            View.Collapse();
        }
        Snapshot();  // Undo starts from the loaded level
        StartHistory();
    }
};

// ---- Comparing ----

std::string Compare(const char* name, const TLevelGrid& document, const TModel::TArray& model) {
    if (document.ColumnCount() != static_cast<int>(model.size())) {
        return std::string(name) + ": the document has " + std::to_string(document.ColumnCount()) +
               " columns, model " + std::to_string(model.size());
    }
    for (int column = 0; column < document.ColumnCount(); ++column) {
        if (document[column] == model[column]) {
            continue;
        }
        if (document[column].size() != model[column].size()) {
            return std::string(name) + ": column " + std::to_string(column) + " has " +
                   std::to_string(document[column].size()) + " cells in the document, " +
                   std::to_string(model[column].size()) + " in the model";
        }
        const auto [ours, theirs] =
            std::mismatch(document[column].begin(), document[column].end(), model[column].begin());
        return std::string(name) + ": cell [" + std::to_string(column) + "][" +
               std::to_string(ours - document[column].begin()) + "] is " + std::to_string(*ours) +
               " in the document, " + std::to_string(*theirs) + " in the model";
    }
    return {};
}

std::string Shown(const TGridRect& r) {
    return "(" + std::to_string(r.Left) + "," + std::to_string(r.Top) + ")-(" +
           std::to_string(r.Right) + "," + std::to_string(r.Bottom) + ")";
}

// The first difference between the document and the model, or a broken invariant; empty when all is
// well.
std::string Disagreement(const TDocumentUnderTest& sut, const TModel& model) {
    for (const std::string& difference :
         {Compare("level", sut.Document.Level(), model.Level),
          Compare("snapshot", sut.Document.UndoLevel(), model.Saved),
          Compare("block", sut.Document.ClipBlock(), model.Block)}) {
        if (!difference.empty()) {
            return difference;
        }
    }
    if (sut.View.Selection != model.View.Selection) {
        return "selection " + Shown(sut.View.Selection) + " in the document, " +
               Shown(model.View.Selection) + " in the model";
    }
    const TUndoAvailability undo = sut.Document.UndoState();
    if (undo.UndoEnabled != model.UndoOn || undo.RedoEnabled != model.RedoOn) {
        return "undo availability differs";
    }
    if (sut.Document.PasteEnabled() != model.PasteOn) {
        return "paste availability differs";
    }
    if (sut.Document.History().Count() != static_cast<int>(model.States.size())) {
        return "the history holds " + std::to_string(sut.Document.History().Count()) +
               " entries, the model " + std::to_string(model.States.size());
    }
    if (sut.View.ColCount != model.View.ColCount || sut.View.RowCount != model.View.RowCount ||
        sut.FieldWidth != model.FieldWidth || sut.FieldHeight != model.FieldHeight) {
        return "grid view counts or fields differ";
    }
    const TLevelGrid& level = sut.Document.Level();
    if (!testkit::IsRectangular(level)) {
        return "level columns differ in length";
    }
    if (!SameShape(level, sut.Document.UndoLevel())) {
        return "snapshot lost the level's shape";
    }
    const auto covers = [&](int columns, int rows) {
        return level.ColumnCount() >= columns && level.StoredHeight() >= rows;
    };
    // A field value the level refused (0 or less, or past the limits) is not covered.
    const auto accepted = [](int value) { return value > 0 && value <= MaxStoredExtent; };
    if (!covers(sut.View.ColCount, sut.View.RowCount) ||
        !covers(accepted(sut.FieldWidth) ? sut.FieldWidth : 0,
                accepted(sut.FieldHeight) ? sut.FieldHeight : 0)) {
        return "stored extent does not cover the view or the fields";
    }
    return {};
}

std::string CountsDisagreement(TDocumentUnderTest& sut, const TModel& model) {
    std::vector<long long> counts(PaletteSize + 1, 0);
    for (int column = 0; column < model.View.ColCount; ++column) {
        for (int row = 0; row < model.View.RowCount; ++row) {
            const bool stored =
                column < model.Columns() && row < static_cast<int>(model.Level[column].size());
            const int value = stored ? model.Level[column][row] : -1;
            ++counts[static_cast<std::size_t>(value < 0 ? 0 : value + 1)];
        }
    }
    const TTileCounts& kept = sut.Document.TileCounts();
    for (int position = -1; position < PaletteSize; ++position) {
        if (kept.Count(position) != counts[static_cast<std::size_t>(position + 1)]) {
            return "tile count of position " + std::to_string(position) + " is " +
                   std::to_string(kept.Count(position)) + ", the model counts " +
                   std::to_string(counts[static_cast<std::size_t>(position + 1)]);
        }
    }
    return {};
}

// Runs the steps; returns the index of the first step after which the document and the model
// disagree, with what differs.
std::optional<std::pair<std::size_t, std::string>> FirstDisagreement(
    const std::vector<TStep>& steps) {
    TDocumentUnderTest sut;
    TModel model;
    if (std::string difference = Disagreement(sut, model); !difference.empty()) {
        return std::pair<std::size_t, std::string>{0, "at start: " + difference};
    }
    for (std::size_t i = 0; i < steps.size(); ++i) {
        sut.Run(steps[i]);
        model.Run(steps[i]);
        if (std::string difference = Disagreement(sut, model); !difference.empty()) {
            return std::pair{i, difference};
        }
        // The tile counts, kept from the changes, against a count of the model's view now and
        // then (a count of every cell each step would be most of the run's time).
        if (i % 16 == 0) {
            if (std::string difference = CountsDisagreement(sut, model); !difference.empty()) {
                return std::pair{i, difference};
            }
        }
    }
    return std::nullopt;
}

// Shortens a failing run: the prefix up to the first disagreement, then whole chunks and single
// steps dropped wherever the rest still fails.
std::vector<TStep> ShortestFailingRun(std::vector<TStep> steps, std::size_t failingStep) {
    steps.resize(failingStep + 1);
    const auto fails = [](const std::vector<TStep>& candidate) {
        return FirstDisagreement(candidate).has_value();
    };
    int budget = 400;  // replays; enough to turn thousands of steps into a few dozen
    for (std::size_t chunk = std::max<std::size_t>(steps.size() / 2, 1); budget > 0; chunk /= 2) {
        for (std::size_t start = 0; start < steps.size() && budget > 0;) {
            std::vector<TStep> candidate(steps.begin(), steps.begin() + start);
            candidate.insert(candidate.end(), steps.begin() + std::min(start + chunk, steps.size()),
                             steps.end());
            --budget;
            if (!candidate.empty() && fails(candidate)) {
                steps = std::move(candidate);
            } else {
                start += chunk;
            }
        }
        if (chunk == 1) {
            break;
        }
    }
    if (const auto failure = FirstDisagreement(steps)) {
        steps.resize(failure->first + 1);
    }
    return steps;
}

class SoakRun : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(SoakRun, DocumentFollowsTheModelThroughRandomEditing) {
    const std::uint32_t seed = GetParam();
    const std::vector<TStep> steps = RandomSteps(seed, 20'000);
    const auto failure = FirstDisagreement(steps);
    if (!failure) {
        return;
    }
    const std::vector<TStep> shortest = ShortestFailingRun(steps, failure->first);
    std::string listing;
    for (const TStep& step : shortest) {
        listing += "  " + Describe(step) + "\n";
    }
    FAIL() << "seed " << seed << ": after step " << failure->first << " ("
           << Describe(steps[failure->first]) << "): " << failure->second
           << "\nshortest failing run found (" << shortest.size() << " steps, "
           << FirstDisagreement(shortest)->second << "):\n"
           << listing;
}

// The seeds of tests/CMakeLists.txt, the window soak's too.
INSTANTIATE_TEST_SUITE_P(Seeds, SoakRun, ::testing::Values(LODEFORGE_SOAK_SEEDS),
                         [](const ::testing::TestParamInfo<std::uint32_t>& info) {
                             return "Seed" + std::to_string(info.param);
                         });

}  // namespace
}  // namespace lodeforge
