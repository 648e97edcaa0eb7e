// A long random run of user actions on the real window: clicks, drags and keys in the grid at
// every zoom, the pointer tools' strokes, rectangles and fills, right-click picking, the wheel and
// the middle button moving the view, double-clicks in the palette, the menu shortcuts from every
// field, typing into the title, width and height fields, pastes into the title, saving and
// reopening maps, returning to an entry of Edit > History and View > Tile Counts shown and closed.
// After every save a fresh editor opens the file and must show what the window shows. After each
// action the whole editor is compared with a small model of what the user should now have, the
// grid's pixels included.
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QWindow>
#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <tuple>

#include "EditorTestSupport.h"
#include "TestPictures.h"
#include "common/CellLine.h"
#include "mapformat/TileCodes.h"
#include "ui/HistoryDialog.h"
#include "ui/TileCountsWindow.h"
#include "widgets/ImageListBox.h"
#include "widgets/LabeledEdit.h"
#include "widgets/SpinEdit.h"

using namespace lodeforge;
using namespace lodeforge::testkit;

namespace {

// The byte Windows-1252 has for a character, 0x80-0x9F as the WHATWG Encoding Standard has them
// (the five bytes it leaves unassigned stand for the C1 controls of the same code), or none.
std::optional<char> Windows1252Byte(QChar c) {
    static const QString high = QStringLiteral(
        "\u20AC\u0081\u201A\u0192\u201E\u2026\u2020\u2021\u02C6\u2030\u0160\u2039\u0152\u008D"
        "\u017D\u008F\u0090\u2018\u2019\u201C\u201D\u2022\u2013\u2014\u02DC\u2122\u0161\u203A"
        "\u0153\u009D\u017E\u0178");
    if (c.unicode() < 0x80 || (c.unicode() >= 0xA0 && c.unicode() <= 0xFF)) {
        return static_cast<char>(c.unicode());
    }
    if (const qsizetype at = high.indexOf(c); at >= 0) {
        return static_cast<char>(0x80 + at);
    }
    return std::nullopt;
}

constexpr int ActionsPerSeed = 1500;
// One action in this many is one of the History dialog or the Tile Counts window, drawn from a
// generator of its own, so that the other actions run as they would without them.
constexpr int WindowActionOdds = 40;
// The model keeps the cells right after the newest few history entries, to return to.
constexpr std::size_t KeptEntries = 4;
constexpr int HistoryLength = 20;
// Typed sides stay below this, so the stored level stays small enough to compare every time.
constexpr int LargestTypedSide = 1200;

// [column][row], as the level stores its cells.
using Cells = std::vector<std::vector<TCell>>;

Cells EmptyCells(int columns, int rows) {
    return Cells(static_cast<std::size_t>(columns),
                 std::vector<TCell>(static_cast<std::size_t>(rows), EmptyCell));
}

int ClampSide(int value) {
    return std::clamp(value, 20, 1000);
}

// Where the keyboard focus is.
enum class Place { Terrain, Grid, Palette, Title, Width, Height };

const char* NameOf(Place place) {
    switch (place) {
        case Place::Terrain:
            return "terrain chooser";
        case Place::Grid:
            return "grid";
        case Place::Palette:
            return "palette";
        case Place::Title:
            return "title";
        case Place::Width:
            return "width";
        case Place::Height:
            return "height";
    }
    return "?";
}

struct NumberField {
    QString text;
    bool allSelected = false;  // entered by Tab: the next key replaces the whole text
};

struct SavedMap {
    QString title;
    int width = 0;  // the fields' values when it was saved
    int height = 0;
    Cells cells;  // width columns of height cells
};

// What the editor should hold, kept by the rules the user relies on. The selection is kept as
// the grid's anchor and current cell.
struct Model {
    Cells level = EmptyCells(40, 40);
    Cells snapshot = level;
    Cells block;
    bool undo = true;
    bool redo = false;
    bool paste = false;
    int cols = 40;
    int rows = 40;
    QPoint anchor{0, 0};
    QPoint current{0, 0};
    NumberField width{QStringLiteral("40")};
    NumberField height{QStringLiteral("40")};
    QString title;
    QString fileName;
    int palette = -1;
    Place focus = Place::Terrain;
    int saveDialogs = 0;
    int openDialogs = 0;
    std::map<QString, SavedMap> files;
    QString unwritable;                         // a map path in a folder that does not exist
    int cellSize = TDrawGrid::DefaultCellSize;  // the zoom
    int perPixel = 1;                           // cells a pixel, below a pixel a cell
    // Edit > History: the entries it holds (each change of the cells, each Undo and Redo; New
    // Level and Open start it again with one), and the cells right after the newest of them,
    // newest last. The action in progress adds its entries when it ends (EndAction).
    int entries = 1;
    std::deque<Cells> afterEntries{EmptyCells(40, 40)};
    int pendingEntries = 0;
    bool historyStarted = false;
    bool tileCounts = false;  // View > Tile Counts shown

    int StoredWidth() const { return static_cast<int>(level.size()); }
    int StoredHeight() const { return level.empty() ? 0 : static_cast<int>(level[0].size()); }
    bool Stored(int column, int row) const {
        return column >= 0 && row >= 0 && column < StoredWidth() &&
               row < static_cast<int>(level[column].size());
    }
    TCell Cell(int column, int row) const {
        return Stored(column, row) ? level[column][row] : EmptyCell;
    }

    // Zoom steps, stopping at either end.
    void Zoom(int steps) {
        const auto& zoomSteps = TDrawGrid::ZoomSteps;
        const auto at =
            std::find_if(zoomSteps.begin(), zoomSteps.end(),
                         [&](const TDrawGrid::TZoomStep& step) {
                             return step.CellSize == cellSize && step.CellsPerPixel == perPixel;
                         }) -
            zoomSteps.begin();
        const TDrawGrid::TZoomStep& step = zoomSteps[static_cast<std::size_t>(
            std::clamp<std::ptrdiff_t>(at + steps, 0, std::ssize(zoomSteps) - 1))];
        cellSize = step.CellSize;
        perPixel = step.CellsPerPixel;
    }
    int LineWidth() const { return cellSize >= TDrawGrid::SmallestLinedCellSize ? 1 : 0; }

    TGridRect Selection() const {
        return {std::min(anchor.x(), current.x()), std::min(anchor.y(), current.y()),
                std::max(anchor.x(), current.x()), std::max(anchor.y(), current.y())};
    }
    QPoint IntoGrid(QPoint cell) const {
        return {std::clamp(cell.x(), 0, cols - 1), std::clamp(cell.y(), 0, rows - 1)};
    }
    // A real change of a count collapses the selection onto the current cell, moved inside.
    void SetCols(int count) {
        if (count != cols) {
            cols = count;
            current = anchor = IntoGrid(current);
        }
    }
    void SetRows(int count) {
        if (count != rows) {
            rows = count;
            current = anchor = IntoGrid(current);
        }
    }

    // ---- Width and height ----

    void WidthChange(int value) {
        if (value <= 0) {
            return;
        }
        if (value > StoredWidth()) {
            const std::vector<TCell> column(static_cast<std::size_t>(StoredHeight()), EmptyCell);
            level.resize(static_cast<std::size_t>(value), column);
            if (static_cast<int>(snapshot.size()) < value) {
                snapshot.resize(static_cast<std::size_t>(value), column);
            }
        }
        SetCols(value);
    }
    void HeightChange(int value) {
        if (value <= 0) {
            return;
        }
        if (value > StoredHeight()) {
            const auto length = static_cast<std::size_t>(value);
            for (std::size_t i = 0; i < level.size(); ++i) {
                level[i].resize(length, EmptyCell);
                if (i < snapshot.size() && snapshot[i].size() < length) {
                    snapshot[i].resize(length, EmptyCell);
                }
            }
        }
        SetRows(value);
    }
    static int ValueOf(const NumberField& field) {
        bool ok = false;
        const int value = field.text.toInt(&ok);
        return ok ? value : 20;
    }
    void Changed(NumberField& field) {
        if (&field == &width) {
            WidthChange(ValueOf(field));
        } else {
            HeightChange(ValueOf(field));
        }
    }
    void SetText(NumberField& field, const QString& text) {
        field.allSelected = false;
        if (field.text != text) {
            field.text = text;
            Changed(field);
        }
    }
    // A digit or Backspace (digit < 0) typed at the end of the text, or over all of it.
    void Type(NumberField& field, int digit) {
        QString text = field.allSelected ? QString() : field.text;
        if (digit >= 0) {
            text += QChar(u'0' + digit);
        } else if (!field.allSelected) {
            text.chop(1);
        }
        SetText(field, text);
    }
    // Leaving a field, and a save, bring a number outside 20 to 1000 into that range.
    void Settle(NumberField& field) {
        bool ok = false;
        const int value = field.text.toInt(&ok);
        if (ok && value != ClampSide(value)) {
            SetText(field, QString::number(ClampSide(value)));
        }
    }
    void Leave(NumberField& field) {
        Settle(field);
        field.allSelected = false;
    }
    void MoveFocus(Place to) {
        if (to == focus) {
            return;
        }
        if (focus == Place::Width) {
            Leave(width);
        } else if (focus == Place::Height) {
            Leave(height);
        }
        focus = to;
    }

    // ---- Undo ----

    void TakeSnapshot() {
        undo = true;
        redo = false;
        snapshot = level;
        ++pendingEntries;
    }
    void Exchange() {
        for (std::size_t i = 0; i < std::min(level.size(), snapshot.size()); ++i) {
            const std::size_t common = std::min(level[i].size(), snapshot[i].size());
            std::swap_ranges(level[i].begin(), level[i].begin() + static_cast<long>(common),
                             snapshot[i].begin());
        }
    }
    void Undo() {
        if (undo) {
            Exchange();
            undo = false;
            redo = true;
            ++pendingEntries;
        }
    }
    void Redo() {
        if (redo) {
            Exchange();
            redo = false;
            undo = true;
            ++pendingEntries;
        }
    }

    // ---- The history ----

    void StartHistory() { historyStarted = true; }
    void EndAction() {
        if (historyStarted) {
            entries = 1;
            afterEntries = {level};
        } else if (pendingEntries > 0) {
            entries = std::min(entries + pendingEntries, int{TChangeHistory::MaxEntries});
            if (pendingEntries > 1) {
                afterEntries.clear();  // the cells between them are not known
            }
            afterEntries.push_back(level);
            while (afterEntries.size() > KeptEntries) {
                afterEntries.pop_front();
            }
        }
        pendingEntries = 0;
        historyStarted = false;
    }
    // Entries counted from the newest that the model can return to.
    int ReturnableEntries() const {
        return std::min(entries, static_cast<int>(afterEntries.size()));
    }
    // The stored cells as they were right after entry `index`, as a change of its own; a cell
    // stored only since then was empty then.
    void ReturnTo(int index) {
        const Cells after = afterEntries[afterEntries.size() - 1 - static_cast<std::size_t>(index)];
        TakeSnapshot();
        for (std::size_t column = 0; column < level.size(); ++column) {
            for (std::size_t row = 0; row < level[column].size(); ++row) {
                level[column][row] = column < after.size() && row < after[column].size()
                                         ? after[column][row]
                                         : EmptyCell;
            }
        }
    }
    // The cells of the width and height holding each palette position, the empty ones first.
    std::vector<long long> TileCounts() const {
        std::vector<long long> counts(PaletteSize + 1, 0);
        for (int column = 0; column < cols; ++column) {
            for (int row = 0; row < rows; ++row) {
                const TCell cell = Cell(column, row);
                ++counts[IsEmptyCell(cell) ? 0 : static_cast<std::size_t>(cell) + 1];
            }
        }
        return counts;
    }

    // ---- Cell editing ----

    // Fills the selection, which always lies inside the stored level, and repaints it.
    void Fill(TCell value) {
        const TGridRect s = Selection();
        for (int column = s.Left; column <= s.Right; ++column) {
            for (int row = s.Top; row <= s.Bottom; ++row) {
                level[column][row] = value;
            }
        }
    }
    void Clear() {
        TakeSnapshot();
        Fill(EmptyCell);
    }
    void PlaceTile(int position) {
        TakeSnapshot();
        if (!IsSingleInstanceTile(position)) {
            Fill(static_cast<TCell>(position));
            MoveFocus(Place::Grid);
            return;
        }
        const TGridRect s = Selection();
        for (int column = 0; column < StoredWidth(); ++column) {
            for (int row = 0; row < static_cast<int>(level[column].size()); ++row) {
                if (level[column][row] == position) {
                    level[column][row] = EmptyCell;
                }
            }
        }
        level[s.Left][s.Top] = static_cast<TCell>(position);
    }

    void SelectAll() {
        anchor = {0, 0};
        current = {cols - 1, rows - 1};
    }

    // ---- The painting tools: each changes cells as one change, its snapshot taken only when a
    // cell changes ----

    int CountStored(TCell value) const {
        int count = 0;
        for (const auto& column : level) {
            count += static_cast<int>(std::count(column.begin(), column.end(), value));
        }
        return count;
    }
    // Placing `position` into `r` by the placement rule, without a snapshot.
    void PlaceIn(const TGridRect& r, int position) {
        if (IsSingleInstanceTile(position)) {
            for (auto& column : level) {
                std::replace(column.begin(), column.end(), static_cast<TCell>(position), EmptyCell);
            }
            level[r.Left][r.Top] = static_cast<TCell>(position);
            return;
        }
        for (int column = r.Left; column <= r.Right; ++column) {
            for (int row = r.Top; row <= r.Bottom; ++row) {
                level[column][row] = static_cast<TCell>(position);
            }
        }
    }
    bool PlacementChanges(const TGridRect& r, int position) const {
        if (IsSingleInstanceTile(position)) {
            return level[r.Left][r.Top] != position ||
                   CountStored(static_cast<TCell>(position)) > 1;
        }
        for (int column = r.Left; column <= r.Right; ++column) {
            for (int row = r.Top; row <= r.Bottom; ++row) {
                if (level[column][row] != position) {
                    return true;
                }
            }
        }
        return false;
    }
    // A brush (or, with -1, eraser) stroke pressed on path[0] and moved through the rest.
    void Stroke(const std::vector<QPoint>& path, int position) {
        const TCell value = static_cast<TCell>(position);
        std::vector<QPoint> cells{path[0]};
        bool moved = false;
        for (std::size_t i = 1; i < path.size(); ++i) {
            const QPoint from = path[i - 1];
            const QPoint to = path[i];
            if (from == to) {
                continue;
            }
            moved = true;
            ForEachCellOnLine(from.x(), from.y(), to.x(), to.y(), [&](int column, int row) {
                if (QPoint(column, row) != from) {
                    cells.emplace_back(column, row);
                }
            });
        }
        const TGridRect first{path[0].x(), path[0].y(), path[0].x(), path[0].y()};
        if (IsSingleInstanceTile(position)) {
            if (PlacementChanges(first, position) || moved) {
                TakeSnapshot();
                const QPoint last = cells.back();
                PlaceIn({last.x(), last.y(), last.x(), last.y()}, position);
            }
            return;
        }
        if (std::any_of(cells.begin(), cells.end(),
                        [&](QPoint cell) { return level[cell.x()][cell.y()] != value; })) {
            TakeSnapshot();
            for (const QPoint cell : cells) {
                level[cell.x()][cell.y()] = value;
            }
        }
    }
    void Rectangle(const TGridRect& r, int position) {
        if (PlacementChanges(r, position)) {
            TakeSnapshot();
            PlaceIn(r, position);
        }
    }
    // Fill: the 4-connected cells of the clicked one's value, within the width and height.
    void FloodFill(QPoint start, int position) {
        const TGridRect clicked{start.x(), start.y(), start.x(), start.y()};
        if (!PlacementChanges(clicked, position)) {
            return;
        }
        TakeSnapshot();
        if (IsSingleInstanceTile(position)) {
            PlaceIn(clicked, position);
            return;
        }
        const TCell old = level[start.x()][start.y()];
        std::vector<QPoint> pending{start};
        while (!pending.empty()) {
            const QPoint cell = pending.back();
            pending.pop_back();
            if (cell.x() < 0 || cell.y() < 0 || cell.x() >= cols || cell.y() >= rows ||
                level[cell.x()][cell.y()] != old) {
                continue;
            }
            level[cell.x()][cell.y()] = static_cast<TCell>(position);
            for (const QPoint step : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
                pending.push_back(cell + step);
            }
        }
    }

    // ---- Block clipboard ----

    void Copy() {
        paste = true;
        const TGridRect s = Selection();
        block = EmptyCells(s.Width(), s.Height());
        for (int column = s.Left; column <= s.Right; ++column) {
            for (int row = s.Top; row <= s.Bottom; ++row) {
                block[column - s.Left][row - s.Top] = level[column][row];
            }
        }
    }
    void Cut() {
        Copy();
        Clear();
    }
    void Paste() {
        if (!paste) {
            return;
        }
        TakeSnapshot();
        const TGridRect s = Selection();
        std::optional<QPoint> bottomRight;
        for (int i = 0; i < static_cast<int>(block.size()) && s.Left + i < StoredWidth(); ++i) {
            for (int j = 0; j < static_cast<int>(block[i].size()); ++j) {
                if (!Stored(s.Left + i, s.Top + j)) {
                    break;
                }
                level[s.Left + i][s.Top + j] = block[i][j];
                bottomRight = QPoint(s.Left + i, s.Top + j);
            }
        }
        if (bottomRight) {
            anchor = QPoint(s.Left, s.Top);
            current = *bottomRight;
        }
    }

    // ---- The window's commands ----

    void NewLevel() {
        SetText(width, QStringLiteral("40"));
        SetText(height, QStringLiteral("40"));
        SetCols(40);
        SetRows(40);
        level = snapshot = EmptyCells(40, 40);
        // A selection left reaching past the fresh level collapses onto its current cell.
        const TGridRect s = Selection();
        if (s.Right >= 40 || s.Bottom >= 40) {
            current = anchor = IntoGrid(current);
        }
        title.clear();
        fileName.clear();
        TakeSnapshot();
        StartHistory();
    }
    // Save, or Save As (which always asks). The error the save should show, or nothing.
    std::optional<QString> Save(const std::optional<QString>& chosen, bool saveAs) {
        QString path = saveAs ? QString() : fileName;
        if (path.isEmpty()) {
            ++saveDialogs;
            if (!chosen) {
                return std::nullopt;
            }
            path = *chosen;
        }
        Settle(width);
        Settle(height);
        if (path == unwritable) {
            return QStringLiteral("Cannot create file");  // the file name stays as it was
        }
        fileName = path;
        SavedMap& map = files[path];
        map.title = title;
        map.width = ValueOf(width);
        map.height = ValueOf(height);
        map.cells = EmptyCells(std::max(map.width, 0), std::max(map.height, 0));
        for (int column = 0; column < map.width; ++column) {
            for (int row = 0; row < map.height; ++row) {
                map.cells[column][row] = Cell(column, row);
            }
        }
        return std::nullopt;
    }
    // Text put into the title at its end: refused whole when it holds a character outside
    // Windows-1252, otherwise one line (each line break a space), cut to the 20 characters.
    void PutIntoTitle(const QString& text) {
        if (std::any_of(text.begin(), text.end(),
                        [](QChar c) { return !Windows1252Byte(c).has_value(); })) {
            return;
        }
        QString line = text;
        line.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        for (QChar& c : line) {
            if (c == u'\r' || c == u'\n') {
                c = u' ';
            }
        }
        title += line.left(std::max<qsizetype>(0, 20 - title.size()));
    }
    // The error the open should show, or nothing.
    std::optional<QString> Open(const std::optional<QString>& chosen) {
        ++openDialogs;
        if (!chosen) {
            return std::nullopt;
        }
        const auto file = files.find(*chosen);
        if (file == files.end()) {
            return QStringLiteral("Cannot open file");
        }
        if (file->second.height <= 0) {
            return QStringLiteral("Cannot use file");  // no map line after the header
        }
        const SavedMap& map = file->second;
        title = map.title;
        // The map's extent grown to what the fields show (clamped); a larger map keeps its own.
        level = EmptyCells(std::max(map.width, ClampSide(map.width)),
                           std::max(map.height, ClampSide(map.height)));
        width.text = QString::number(ClampSide(map.width));
        height.text = QString::number(ClampSide(map.height));
        width.allSelected = height.allSelected = false;
        WidthChange(ClampSide(map.width));
        HeightChange(ClampSide(map.height));
        for (int column = 0; column < map.width; ++column) {
            for (int row = 0; row < map.height; ++row) {
                level[column][row] = map.cells[column][row];
            }
        }
        // A selection left reaching past the new level collapses onto its current cell.
        const TGridRect s = Selection();
        if (s.Right >= StoredWidth() || s.Bottom >= StoredHeight()) {
            current = anchor = IntoGrid(current);
        }
        TakeSnapshot();
        StartHistory();
        fileName = *chosen;
        return std::nullopt;
    }
};

QString CellsText(const Cells& cells) {
    const std::size_t height = cells.empty() ? 0 : cells[0].size();
    return QStringLiteral("%1 x %2").arg(cells.size()).arg(height);
}

// Where two grids first differ, or nothing.
QString Difference(const char* what, const Cells& actual, const Cells& expected) {
    if (actual == expected) {
        return {};
    }
    if (actual.size() != expected.size()) {
        return QStringLiteral("%1: %2 columns, expected %3 (%4, expected %5)")
            .arg(what)
            .arg(actual.size())
            .arg(expected.size())
            .arg(CellsText(actual), CellsText(expected));
    }
    for (std::size_t column = 0; column < actual.size(); ++column) {
        if (actual[column].size() != expected[column].size()) {
            return QStringLiteral("%1: column %2 has %3 cells, expected %4")
                .arg(what)
                .arg(column)
                .arg(actual[column].size())
                .arg(expected[column].size());
        }
        for (std::size_t row = 0; row < actual[column].size(); ++row) {
            if (actual[column][row] != expected[column][row]) {
                return QStringLiteral("%1: cell (%2, %3) holds %4, expected %5")
                    .arg(what)
                    .arg(column)
                    .arg(row)
                    .arg(int{actual[column][row]})
                    .arg(int{expected[column][row]});
            }
        }
    }
    return {};
}

// The bytes a saved map should hold: the header lines, then the rows, every line ended by CR LF.
// The terrain, background and water choosers keep their first entries throughout.
QByteArray MapFileBytes(const SavedMap& map) {
    QByteArray bytes;
    for (const QChar c : map.title) {
        bytes += static_cast<char>(*Windows1252Byte(c));
    }
    bytes += "\r\nterrain 1\r\nbackground 1\r\nwater clear\r\n";
    for (int row = 0; row < map.height; ++row) {
        for (int column = 0; column < map.width; ++column) {
            bytes += MapCharOfPosition(map.cells[column][row]);
        }
        bytes += "\r\n";
    }
    return bytes;
}

QString RectText(const TGridRect& r) {
    return QStringLiteral("(%1,%2)-(%3,%4)").arg(r.Left).arg(r.Top).arg(r.Right).arg(r.Bottom);
}

}  // namespace

class WindowSoakTest : public QObject {
    Q_OBJECT
  private slots:
    void soak_data() {
        QTest::addColumn<quint32>("seed");
        // The seeds of tests/CMakeLists.txt, each a CTest test of its own (5 and 7 zoom below
        // 25 %).
        for (const quint32 seed : {LODEFORGE_SOAK_SEEDS}) {
            QTest::addRow("seed %u", seed) << seed;
        }
    }

    void soak() {
        QFETCH(quint32, seed);
        generator.seed(seed);
        windowGenerator.seed(seed);
        model = Model();
        history.clear();
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        mapPaths = {QDir(folder.path()).filePath(QStringLiteral("first.txt")),
                    QDir(folder.path()).filePath(QStringLiteral("second.txt")),
                    QDir(folder.path()).filePath(QStringLiteral("missing/third.txt"))};
        model.unwritable = mapPaths[2];
        editor = StartEditor();
        editor->RunFileDialog = [this](QFileDialog& dialog) {
            (dialog.acceptMode() == QFileDialog::AcceptSave ? saveDialogs : openDialogs) += 1;
            return dialogAnswer;
        };
        saveDialogs = openDialogs = 0;
        // A leaked paste or cut into a field would show in the field's text or on here.
        QGuiApplication::clipboard()->setText(ClipboardText);

        for (int index = 0; index < ActionsPerSeed; ++index) {
            QString problem = Step(index);
            if (problem.isEmpty()) {
                problem = ScreenDifference();
            }
            if (!problem.isEmpty()) {
                QFAIL(qPrintable(Report(seed, index, problem)));
            }
        }
        // The level at the end, and its pixels.
        QCOMPARE(editor->Level().Columns(), model.level);
        const QString screen = ScreenDifference();
        QVERIFY2(screen.isEmpty(), qPrintable(Report(seed, ActionsPerSeed, screen)));
        editor.reset();
    }

  private:
    using Action = QString (WindowSoakTest::*)();

    int Random(int n) { return static_cast<int>(generator() % static_cast<unsigned>(n)); }
    int WindowRandom(int n) {
        return static_cast<int>(windowGenerator() % static_cast<unsigned>(n));
    }
    bool OneIn(int n) { return Random(n) == 0; }
    template <typename Choice>
    const Choice& PickWeighted(const std::vector<Choice>& choices) {
        int total = 0;
        for (const Choice& choice : choices) {
            total += choice.weight;
        }
        int pick = Random(total);
        for (const Choice& choice : choices) {
            if (pick < choice.weight) {
                return choice;
            }
            pick -= choice.weight;
        }
        return choices.back();
    }

    // Runs one random action and returns what differs from the model afterwards.
    QString Step(int index) {
        struct Choice {
            int weight;
            Action run;
        };
        static const std::vector<Choice> actions{
            {18, &WindowSoakTest::ClickCells},
            {14, &WindowSoakTest::PressGridKeys},
            {5, &WindowSoakTest::PressDelete},
            {13, &WindowSoakTest::DoubleClickPalette},
            {1, &WindowSoakTest::DoubleClickWithNoEntry},
            {2, &WindowSoakTest::ClickPalette},
            {1, &WindowSoakTest::ClickTitle},
            {3, &WindowSoakTest::TypeTitle},
            {2, &WindowSoakTest::PasteIntoTitle},
            {2, &WindowSoakTest::ClickNumberField},
            {9, &WindowSoakTest::TypeNumber},
            {3, &WindowSoakTest::PressTab},
            {14, &WindowSoakTest::PressShortcut},
            {5, &WindowSoakTest::SaveOrOpen},
            {4, &WindowSoakTest::ZoomView},
            {4, &WindowSoakTest::ScrollView},
            {12, &WindowSoakTest::UseTool},
            {3, &WindowSoakTest::PressPlacingKey},
        };
        // The History dialog twice as often as the Tile Counts window.
        const Action chosen = WindowRandom(WindowActionOdds) != 0 ? PickWeighted(actions).run
                              : WindowRandom(3) < 2               ? &WindowSoakTest::ReturnInHistory
                                                    : &WindowSoakTest::ToggleTileCounts;

        actionProblem.clear();
        expectedError.reset();
        currentMustBeInView = false;
        zoomedAround.reset();
        savedFile.reset();
        QString description;
        const QString shown = ErrorShownBy([&] { description = (this->*chosen)(); });
        model.EndAction();
        history.push_back(QStringLiteral("%1: %2").arg(index).arg(description));
        if (history.size() > HistoryLength) {
            history.pop_front();
        }
        if (expectedError) {
            // The error box hands the activation back to the window; the next shortcut needs it.
            if (!QTest::qWaitForWindowActive(editor.get())) {
                return QStringLiteral("the window did not become active again after the error");
            }
            if (!shown.startsWith(*expectedError)) {
                return QStringLiteral("expected the error \"%1...\", the editor showed: %2")
                    .arg(*expectedError, shown);
            }
        } else if (shown != QStringLiteral("<no message box>")) {
            return QStringLiteral("unexpected message box: ") + shown;
        }
        if (!actionProblem.isEmpty()) {
            return actionProblem;
        }
        return StateDifference();
    }

    // ---- Actions: each drives the window as a user would, tells the model, and says what it did

    // A cell wholly in view, as its column and row offsets from the view's top-left cell.
    QPoint PickViewSlot() {
        const TDrawGrid* grid = editor->dgLevel;
        const QWidget* view = grid->viewport();
        // (Below a pixel a cell a slot is a pixel, covering several cells.)
        const int line = model.LineWidth();
        const int cols =
            std::min((view->width() + line) / Pitch(), grid->VisibleColCount() / model.perPixel);
        const int rows =
            std::min((view->height() + line) / Pitch(), grid->VisibleRowCount() / model.perPixel);
        return {Random(std::max(cols, 1)), Random(std::max(rows, 1))};
    }
    QPoint SlotCentre(QPoint slot) const {
        return {slot.x() * Pitch() + Pitch() / 2, slot.y() * Pitch() + Pitch() / 2};
    }
    int Pitch() const { return model.cellSize + model.LineWidth(); }

    QString ClickCells() {
        const QPoint from = PickViewSlot();
        const bool drag = OneIn(2);
        const QPoint to = drag ? PickViewSlot() : from;
        const bool shift = OneIn(6);
        // A press in quick succession of the last click reaches the grid as a double-click.
        const bool doubleClick = OneIn(6);
        const Qt::KeyboardModifiers modifiers = shift ? Qt::ShiftModifier : Qt::NoModifier;
        QWidget* view = editor->dgLevel->viewport();
        if (doubleClick) {
            QTest::mouseDClick(view, Qt::LeftButton, modifiers, SlotCentre(from));
        } else {
            QTest::mousePress(view, Qt::LeftButton, modifiers, SlotCentre(from));
        }
        if (drag) {
            QTest::mouseMove(view, SlotCentre(to));
        }
        QTest::mouseRelease(view, Qt::LeftButton, modifiers, SlotCentre(to));

        // Leaving a number field may resize the grid before the press lands; the press itself
        // does not scroll, so the view's position now is the one it landed in.
        model.MoveFocus(Place::Grid);
        const QPoint viewOrigin(editor->dgLevel->LeftCol(), editor->dgLevel->TopRow());
        const QPoint pressed = viewOrigin + from * model.perPixel;  // a pixel's top-left cell
        const QPoint released = viewOrigin + to * model.perPixel;
        // The pressed cell becomes current, a Shift-press keeps the current cell; the released
        // cell is the opposite corner.
        model.current = shift ? model.IntoGrid(model.current) : pressed;
        model.anchor = released;
        return QStringLiteral("%1%2 cell (%3,%4)%5")
            .arg(shift ? "shift-" : "")
            .arg(doubleClick ? "double-click" : "click")
            .arg(pressed.x())
            .arg(pressed.y())
            .arg(drag ? QStringLiteral(", drag to (%1,%2)").arg(released.x()).arg(released.y())
                      : QString());
    }

    QString PressGridKeys() {
        if (model.focus != Place::Grid) {
            return ClickCells();
        }
        static const Qt::Key keys[] = {Qt::Key_Left,   Qt::Key_Right,   Qt::Key_Up,
                                       Qt::Key_Down,   Qt::Key_Home,    Qt::Key_End,
                                       Qt::Key_PageUp, Qt::Key_PageDown};
        static const char* names[] = {"Left", "Right", "Up", "Down", "Home", "End", "PgUp", "PgDn"};
        const int which = Random(8);
        const bool shift = OneIn(2);
        const int times = 1 + Random(3);
        for (int i = 0; i < times; ++i) {
            Press(*editor, keys[which], shift ? Qt::ShiftModifier : Qt::NoModifier);
            const QPoint from = model.IntoGrid(model.current);
            // A page is as many rows as the view shows whole.
            const int page =
                std::max(1, (editor->dgLevel->viewport()->height() + model.LineWidth()) / Pitch()) *
                model.perPixel;
            QPoint to = from;
            switch (keys[which]) {
                case Qt::Key_Left:
                    to.rx() -= 1;
                    break;
                case Qt::Key_Right:
                    to.rx() += 1;
                    break;
                case Qt::Key_Up:
                    to.ry() -= 1;
                    break;
                case Qt::Key_Down:
                    to.ry() += 1;
                    break;
                case Qt::Key_Home:
                    to.rx() = 0;
                    break;
                case Qt::Key_PageUp:
                    to.ry() -= page;
                    break;
                case Qt::Key_PageDown:
                    to.ry() += page;
                    break;
                default:  // End
                    to.rx() = model.cols - 1;
                    break;
            }
            to = model.IntoGrid(to);
            model.anchor = shift ? model.IntoGrid(model.anchor) : to;
            model.current = to;
        }
        currentMustBeInView = true;
        return QStringLiteral("%1%2 x%3 in the grid")
            .arg(shift ? "Shift+" : "")
            .arg(names[which])
            .arg(times);
    }

    // A painting tool chosen by its letter or on the tool bar, used once in the grid (a stroke
    // through a few cells, a rectangle, a click), now and then after a right-click has picked a
    // tile, then Select again. The grid has the focus first, so no field is left midway.
    QString UseTool() {
        QString description = ClickCells() + ", ";
        QWidget* view = editor->dgLevel->viewport();
        const QPoint origin(editor->dgLevel->LeftCol(), editor->dgLevel->TopRow());
        if (OneIn(3)) {
            const QPoint slot = PickViewSlot();
            QTest::mouseClick(view, Qt::RightButton, {}, SlotCentre(slot));
            const QPoint cell = origin + slot * model.perPixel;  // a pixel's top-left cell
            if (model.Cell(cell.x(), cell.y()) >= 0) {
                model.palette = model.Cell(cell.x(), cell.y());
            }
            description += QStringLiteral("right-click (%1,%2), ").arg(cell.x()).arg(cell.y());
        }
        struct Tool {
            Qt::Key key;
            QAction* TBrineholdEditor::*action;
            const char* name;
        };
        static const Tool tools[] = {{Qt::Key_B, &TBrineholdEditor::miBrush, "Brush"},
                                     {Qt::Key_R, &TBrineholdEditor::miRectangle, "Rectangle"},
                                     {Qt::Key_F, &TBrineholdEditor::miFill, "Fill"},
                                     {Qt::Key_E, &TBrineholdEditor::miEraser, "Eraser"}};
        const Tool& tool = tools[Random(4)];
        if (OneIn(2)) {
            Press(*editor, tool.key);
        } else {
            QTest::mouseClick(editor->tbTools->widgetForAction(editor.get()->*tool.action),
                              Qt::LeftButton);
        }
        const int position = tool.key == Qt::Key_E ? -1 : model.palette;
        const bool paints = tool.key == Qt::Key_E || model.palette >= 0;
        std::vector<QPoint> pressed{PickViewSlot()};
        const int moves = tool.key == Qt::Key_F ? 0 : tool.key == Qt::Key_R ? 1 : 1 + Random(3);
        for (int i = 0; i < moves; ++i) {
            pressed.push_back(PickViewSlot());
        }
        QTest::mousePress(view, Qt::LeftButton, {}, SlotCentre(pressed[0]));
        for (std::size_t i = 1; i < pressed.size(); ++i) {
            QTest::mouseMove(view, SlotCentre(pressed[i]));
        }
        QTest::mouseRelease(view, Qt::LeftButton, {}, SlotCentre(pressed.back()));
        std::vector<QPoint> cells;
        QString path;
        for (const QPoint slot : pressed) {
            cells.push_back(origin + slot * model.perPixel);
            path += QStringLiteral(" (%1,%2)").arg(cells.back().x()).arg(cells.back().y());
        }
        if (paints) {
            if (tool.key == Qt::Key_B || tool.key == Qt::Key_E) {
                model.Stroke(cells, position);
            } else if (tool.key == Qt::Key_R) {
                const QPoint a = cells.front();
                const QPoint b = cells.back();
                model.Rectangle({std::min(a.x(), b.x()), std::min(a.y(), b.y()),
                                 std::max(a.x(), b.x()), std::max(a.y(), b.y())},
                                position);
            } else {
                model.FloodFill(cells.front(), position);
            }
        }
        Press(*editor, Qt::Key_S);
        if (editor->Tool() != TTool::Select) {
            return description + "S did not choose Select";
        }
        return description +
               QStringLiteral("%1 with tile %2 through%3").arg(tool.name).arg(position).arg(path);
    }

    // Enter or Space in the grid: the palette's tile into the selection.
    QString PressPlacingKey() {
        QString description = model.focus == Place::Grid ? QString() : ClickCells() + ", ";
        const bool space = OneIn(2);
        Press(*editor, space ? Qt::Key_Space : Qt::Key_Return);
        model.PlaceTile(model.palette);
        return description + (space ? "Space in the grid" : "Enter in the grid");
    }

    QString PressDelete() {
        Press(*editor, Qt::Key_Delete);
        if (model.focus == Place::Grid) {
            model.Clear();
        } else if (model.focus == Place::Width && model.width.allSelected) {
            model.SetText(model.width, QString());
        } else if (model.focus == Place::Height && model.height.allSelected) {
            model.SetText(model.height, QString());
        }
        return QStringLiteral("Delete in the %1").arg(NameOf(model.focus));
    }

    QString DoubleClickPalette() {
        const int position = OneIn(4) ? SingleInstanceTiles[Random(SingleInstanceTiles.size())]
                                      : Random(PaletteSize);
        DoubleClickTile(*editor, position);
        model.MoveFocus(Place::Palette);
        model.palette = position;
        model.PlaceTile(position);
        return QStringLiteral("double-click palette entry %1").arg(position);
    }

    // Every press in the list selects the row under it, so only a fresh window has no entry
    // selected; the list is put back into that state and its double-click signal raised.
    QString DoubleClickWithNoEntry() {
        editor->lbTiles->SetItemIndex(-1);
        emit editor->lbTiles->DoubleClicked();
        model.palette = -1;
        model.PlaceTile(-1);
        return QStringLiteral("double-click the palette with no entry selected");
    }

    QString ClickPalette() {
        const int position = Random(PaletteSize);
        QListWidgetItem* item = editor->lbTiles->item(position);
        editor->lbTiles->scrollToItem(item);
        QTest::mouseClick(editor->lbTiles->viewport(), Qt::LeftButton, {},
                          editor->lbTiles->visualItemRect(item).center());
        model.MoveFocus(Place::Palette);
        model.palette = position;
        return QStringLiteral("click palette entry %1").arg(position);
    }

    QString ClickTitle() {
        QTest::mouseClick(editor->leTitle, Qt::LeftButton, {},
                          QPoint(4, editor->leTitle->height() / 2));
        Press(*editor, Qt::Key_End);
        model.MoveFocus(Place::Title);
        return QStringLiteral("click into the title, End");
    }

    QString TypeTitle() {
        const QString clicked = model.focus == Place::Title ? QString() : ClickTitle() + ", ";
        // Bursts long enough that the title often reaches its 20 characters.
        QString keys;
        const int count = 1 + Random(8);
        for (int i = 0; i < count; ++i) {
            if (OneIn(6)) {
                Press(*editor, Qt::Key_Backspace);
                model.title.chop(1);
                keys += QStringLiteral("<BS>");
            } else {
                const int letter = Random(26);
                Press(*editor, static_cast<Qt::Key>(Qt::Key_A + letter));
                if (model.title.size() < 20) {
                    model.title += QChar(u'a' + letter);
                }
                keys += QChar(u'a' + letter);
            }
        }
        return clicked + QStringLiteral("type \"%1\" into the title").arg(keys);
    }

    // Text with line breaks and now and then a character outside Windows-1252, pasted with
    // Shift+Insert or committed by an input method.
    QString PasteIntoTitle() {
        const QString clicked = model.focus == Place::Title ? QString() : ClickTitle() + ", ";
        static const QString pieces[] = {
            QStringLiteral("Cave"),   QStringLiteral("x"),      QStringLiteral(" "),
            QStringLiteral("\r\n"),   QStringLiteral("\n"),     QStringLiteral("\r"),
            QStringLiteral("\u00E9"), QStringLiteral("\u00FF"), QStringLiteral("\u20AC"),
            QStringLiteral("\u2019"), QStringLiteral("\u65E5"), QStringLiteral("\u03A9")};
        QString text;
        const int count = 1 + Random(5);
        for (int i = 0; i < count; ++i) {
            text += pieces[Random(OneIn(4) ? 12 : 10)];  // the last two: outside Windows-1252
        }
        const bool inputMethod = OneIn(3);
        if (inputMethod) {
            QInputMethodEvent commit;
            commit.setCommitString(text);
            QApplication::sendEvent(editor->leTitle, &commit);
        } else {
            QGuiApplication::clipboard()->setText(text);
            Press(*editor, Qt::Key_Insert, Qt::ShiftModifier);
            QGuiApplication::clipboard()->setText(ClipboardText);
        }
        model.PutIntoTitle(text);
        QString shown = text;
        shown.replace(u'\r', QStringLiteral("\\r")).replace(u'\n', QStringLiteral("\\n"));
        return clicked + QStringLiteral("%1 \"%2\" into the title")
                             .arg(inputMethod ? "commit" : "Shift+Insert", shown);
    }

    QString ClickNumberField() {
        const bool height = OneIn(2);
        QLineEdit* edit = (height ? editor->seHeight : editor->seWidth)->LineEdit();
        QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(3, edit->height() / 2));
        Press(*editor, Qt::Key_End);
        model.MoveFocus(height ? Place::Height : Place::Width);
        (height ? model.height : model.width).allSelected = false;
        return QStringLiteral("click into the %1 field, End").arg(height ? "height" : "width");
    }

    QString TypeNumber() {
        const bool inField = model.focus == Place::Width || model.focus == Place::Height;
        const QString clicked = inField ? QString() : ClickNumberField() + ", ";
        NumberField& field = model.focus == Place::Width ? model.width : model.height;
        QString keys;
        const int count = 1 + Random(4);
        for (int i = 0; i < count; ++i) {
            // Backspace often enough that the sides stay mostly at one or two digits.
            int digit = Random(5) < 2 ? -1 : Random(10);
            if (digit >= 0) {
                const QString typed =
                    (field.allSelected ? QString() : field.text) + QChar(u'0' + digit);
                if (typed.size() > 4 || typed.toInt() > LargestTypedSide) {
                    digit = -1;
                }
            }
            Press(*editor, digit < 0 ? Qt::Key_Backspace : static_cast<Qt::Key>(Qt::Key_0 + digit));
            model.Type(field, digit);
            keys += digit < 0 ? QStringLiteral("<BS>") : QString(QChar(u'0' + digit));
        }
        return clicked +
               QStringLiteral("type \"%1\" into the %2 field").arg(keys, NameOf(model.focus));
    }

    // Tab leaves the width field for the height field (selecting its text) and the height
    // field for the grid, at the start of the window's tab order.
    QString PressTab() {
        const bool inField = model.focus == Place::Width || model.focus == Place::Height;
        const QString clicked = inField ? QString() : ClickNumberField() + ", ";
        const Place from = model.focus;
        Press(*editor, Qt::Key_Tab);
        if (from == Place::Width) {
            model.MoveFocus(Place::Height);
            model.height.allSelected = true;
        } else {
            model.MoveFocus(Place::Grid);
        }
        return clicked + QStringLiteral("Tab from the %1 field").arg(NameOf(from));
    }

    QString PressShortcut() {
        struct Shortcut {
            int weight;
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            const char* name;
            void (Model::*command)();
        };
        static const std::vector<Shortcut> shortcuts{
            {7, Qt::Key_Z, Qt::ControlModifier, "Ctrl+Z", &Model::Undo},
            {4, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, "Shift+Ctrl+Z", &Model::Redo},
            {4, Qt::Key_C, Qt::ControlModifier, "Ctrl+C", &Model::Copy},
            {3, Qt::Key_X, Qt::ControlModifier, "Ctrl+X", &Model::Cut},
            {6, Qt::Key_V, Qt::ControlModifier, "Ctrl+V", &Model::Paste},
            {2, Qt::Key_N, Qt::ControlModifier, "Ctrl+N", &Model::NewLevel},
            {2, Qt::Key_A, Qt::ControlModifier, "Ctrl+A", &Model::SelectAll},
        };
        const Shortcut* chosen = &PickWeighted(shortcuts);
        const QString focused = FocusSomewhere();
        Press(*editor, chosen->key, chosen->modifiers);
        (model.*chosen->command)();
        return focused + QStringLiteral("%1 in the %2").arg(chosen->name, NameOf(model.focus));
    }

    // Ctrl+wheel over a cell in view, which stays under the pointer, or one of the View menu's
    // keys from wherever the focus is.
    QString ZoomView() {
        if (OneIn(2)) {
            const QPoint slot = PickViewSlot();
            const QPoint pos = SlotCentre(slot);
            const QPoint cell = QPoint(editor->dgLevel->LeftCol(), editor->dgLevel->TopRow()) +
                                slot * model.perPixel;
            const int notches = OneIn(2) ? 1 : -1;
            // The pointer stays where it is in the grid's area, which the viewport may move in.
            const QPoint inArea = pos + editor->dgLevel->Lead();
            Wheel(*editor, pos, notches, Qt::ControlModifier);
            model.Zoom(notches);
            zoomedAround = {cell, inArea};
            return QStringLiteral("Ctrl+wheel %1 over cell (%2,%3)")
                .arg(notches > 0 ? "up" : "down")
                .arg(cell.x())
                .arg(cell.y());
        }
        struct Key {
            Qt::Key key;
            const char* name;
            int steps;  // 0: back to 100 %
        };
        static const Key keys[] = {{Qt::Key_Equal, "Ctrl+=", 1},
                                   {Qt::Key_Plus, "Ctrl++", 1},
                                   {Qt::Key_Minus, "Ctrl+-", -1},
                                   {Qt::Key_0, "Ctrl+0", 0}};
        const Key& chosen = keys[Random(4)];
        const QString focused = FocusSomewhere();
        Press(*editor, chosen.key, Qt::ControlModifier);
        if (chosen.steps == 0) {
            model.cellSize = TDrawGrid::DefaultCellSize;
            model.perPixel = 1;
        } else {
            model.Zoom(chosen.steps);
        }
        return focused + QStringLiteral("%1 in the %2").arg(chosen.name, NameOf(model.focus));
    }

    // The wheel, Shift+wheel or a middle-button drag: the view moves, nothing else changes (the
    // middle press focuses the grid like any press).
    QString ScrollView() {
        QWidget* view = editor->dgLevel->viewport();
        const QPoint from = SlotCentre(PickViewSlot());
        const int kind = Random(3);
        if (kind < 2) {
            const int notches = Random(5) - 2;
            const Qt::KeyboardModifiers modifiers = kind == 1 ? Qt::ShiftModifier : Qt::NoModifier;
            Wheel(*editor, from, notches, modifiers);
            return QStringLiteral("%1wheel %2 notches").arg(kind == 1 ? "Shift+" : "").arg(notches);
        }
        const QPoint to = SlotCentre(PickViewSlot()) + QPoint(Random(7) - 3, Random(7) - 3);
        QTest::mousePress(view, Qt::MiddleButton, {}, from);
        QMouseEvent move(QEvent::MouseMove, QPointF(to), view->mapToGlobal(QPointF(to)),
                         Qt::NoButton, Qt::MiddleButton, Qt::NoModifier);
        QApplication::sendEvent(view, &move);
        QTest::mouseRelease(view, Qt::MiddleButton, {}, to);
        model.MoveFocus(Place::Grid);
        return QStringLiteral("middle-drag from (%1,%2) to (%3,%4)")
            .arg(from.x())
            .arg(from.y())
            .arg(to.x())
            .arg(to.y());
    }

    // Often moves the focus away from where the last action left it before a shortcut, so the
    // shortcuts are pressed from every control that takes keys.
    QString FocusSomewhere() {
        switch (Random(6)) {
            case 0:
                return ClickTitle() + ", ";
            case 1:
                return ClickNumberField() + ", ";
            case 2:
                return ClickPalette() + ", ";
            default:
                return {};
        }
    }

    // Ctrl+S, Shift+Ctrl+S or Ctrl+O, the file dialog answering with one of two map files, a
    // file in a folder that does not exist, or cancelled.
    QString SaveOrOpen() {
        dialogAnswer =
            OneIn(5) ? std::nullopt : std::optional<QString>(mapPaths[OneIn(8) ? 2 : Random(2)]);
        const QString chosen = dialogAnswer ? QFileInfo(*dialogAnswer).fileName() : "cancel";
        const QString focused = FocusSomewhere();
        const int command = Random(5);
        if (command < 3) {
            const bool saveAs = command == 2;
            Press(*editor, Qt::Key_S,
                  saveAs ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier);
            const bool asks = saveAs || model.fileName.isEmpty();
            expectedError = model.Save(dialogAnswer, saveAs);
            if (!expectedError && (!asks || dialogAnswer)) {
                savedFile = model.fileName;
            }
            return focused + QStringLiteral("%1 in the %2%3")
                                 .arg(saveAs ? "Shift+Ctrl+S" : "Ctrl+S", NameOf(model.focus),
                                      asks ? ", dialog: " + chosen : QString());
        }
        Press(*editor, Qt::Key_O, Qt::ControlModifier);
        expectedError = model.Open(dialogAnswer);
        return focused +
               QStringLiteral("Ctrl+O in the %1, dialog: %2").arg(NameOf(model.focus), chosen);
    }

    // ---- The History dialog and the Tile Counts window (their randomness their own) ----

    // A window of the editor's own taking the activation leaves a number field as a click
    // elsewhere would; the focus goes to a palette entry first, so the model knows the field's
    // text.
    QString LeaveNumberField() {
        if (model.focus != Place::Width && model.focus != Place::Height) {
            return {};
        }
        const int position = WindowRandom(PaletteSize);
        QListWidgetItem* item = editor->lbTiles->item(position);
        editor->lbTiles->scrollToItem(item);
        QTest::mouseClick(editor->lbTiles->viewport(), Qt::LeftButton, {},
                          editor->lbTiles->visualItemRect(item).center());
        model.MoveFocus(Place::Palette);
        model.palette = position;
        return QStringLiteral("click palette entry %1, ").arg(position);
    }

    // Edit > History...: the dialog lists every entry; one of the newest is chosen by the keys
    // or a double click and the level returns to it, or the dialog is closed.
    QString ReturnInHistory() {
        const QString left = LeaveNumberField();
        const int returnable = model.ReturnableEntries();
        const int chosen = WindowRandom(4) == 0 ? -1 : WindowRandom(returnable);
        const bool byKeys = WindowRandom(2) == 0;
        int listed = -1;
        int tries = 0;
        std::function<void()> drive = [&] {
            auto* dialog = qobject_cast<TfrmHistory*>(QApplication::activeModalWidget());
            if (dialog == nullptr) {
                if (++tries < 500) {
                    QTimer::singleShot(5, drive);
                }
                return;
            }
            if (!QTest::qWaitForWindowExposed(dialog)) {
                actionProblem = QStringLiteral("the History dialog did not show");
            }
            QTreeWidget* list = dialog->lvHistory;
            listed = list->topLevelItemCount();
            if (chosen < 0) {
                QTest::keyClick(list, Qt::Key_Escape);
            } else if (byKeys) {
                for (int i = 0; i < chosen; ++i) {
                    QTest::keyClick(list, Qt::Key_Down);
                }
                QTest::keyClick(list, Qt::Key_Return);
            } else {
                QTreeWidgetItem* item = list->topLevelItem(chosen);
                list->scrollToItem(item);
                const QPoint at = list->visualItemRect(item).center();
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
                QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
            }
            if (dialog->isVisible()) {
                actionProblem = QStringLiteral("the History dialog stayed open");
                dialog->reject();
            }
        };
        QTimer::singleShot(0, drive);
        editor->miHistory->trigger();
        // The dialog hands the activation back to the window; the next shortcut needs it.
        if (!QTest::qWaitForWindowActive(editor.get())) {
            actionProblem = QStringLiteral("the window did not become active again");
        } else if (listed != model.entries) {
            actionProblem = QStringLiteral("the history lists %1 entries, expected %2")
                                .arg(listed)
                                .arg(model.entries);
        }
        if (chosen >= 0) {
            model.ReturnTo(chosen);
        }
        return left + (chosen < 0 ? QStringLiteral("History..., Escape")
                                  : QStringLiteral("History..., return to entry %1 by %2")
                                        .arg(chosen)
                                        .arg(byKeys ? "the keys" : "a double click"));
    }

    // View > Tile Counts shows the window or hides it; shown, it is sometimes closed by its
    // window's own close instead. The user then clicks back into the editor, which has its
    // keyboard focus where it was.
    QString ToggleTileCounts() {
        const QString left = LeaveNumberField();
        QString done;
        if (model.tileCounts && WindowRandom(2) == 0) {
            editor->frmTileCounts->close();
            done = QStringLiteral("close the Tile Counts window");
        } else {
            editor->miTileCounts->trigger();
            done = model.tileCounts ? QStringLiteral("View > Tile Counts, hidden")
                                    : QStringLiteral("View > Tile Counts, shown");
        }
        model.tileCounts = !model.tileCounts;
        if (model.tileCounts) {
            // (The offscreen platform activates a window it shows.)
            (void)QTest::qWaitFor([&] { return QApplication::activeWindow() != editor.get(); },
                                  200);
        }
        editor->activateWindow();
        if (!QTest::qWaitFor([&] { return QApplication::activeWindow() == editor.get(); })) {
            actionProblem = QStringLiteral("the window did not become active again");
        }
        // The panel docks beside the grid: the grid is laid out again, narrower or wider.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        return left + done;
    }

    // What the Tile Counts window shows against the model's counts.
    QString TileCountsDifference() const {
        if (editor->miTileCounts->isChecked() != model.tileCounts ||
            (editor->frmTileCounts != nullptr && editor->frmTileCounts->isVisible()) !=
                model.tileCounts) {
            return QStringLiteral("Tile Counts is %1, expected %2")
                .arg(editor->miTileCounts->isChecked() ? "checked" : "unchecked",
                     model.tileCounts ? "shown" : "hidden");
        }
        if (!model.tileCounts) {
            return {};
        }
        const std::vector<long long> counts = model.TileCounts();
        const QTreeWidget* list = editor->frmTileCounts->lvCounts;
        for (int slot = 0; slot <= PaletteSize; ++slot) {
            const QString shown = list->topLevelItem(slot)->text(1);
            if (shown != QString::number(counts[static_cast<std::size_t>(slot)])) {
                return QStringLiteral(
                           "Tile Counts shows %1 cells of palette position %2, "
                           "expected %3")
                    .arg(shown)
                    .arg(slot - 1)
                    .arg(counts[static_cast<std::size_t>(slot)]);
            }
        }
        return {};
    }

    // ---- Checks ----

    QWidget* FocusWidget(Place place) const {
        switch (place) {
            case Place::Terrain:
                return editor->cbTerrainType;
            case Place::Grid:
                return editor->dgLevel;
            case Place::Palette:
                return editor->lbTiles;
            case Place::Title:
                return editor->leTitle;
            case Place::Width:
                return editor->seWidth;
            case Place::Height:
                return editor->seHeight;
        }
        return nullptr;
    }

    static QString FieldDifference(const char* name, const TSpinEdit* field,
                                   const NumberField& expected, bool focused) {
        const QString selected = field->LineEdit()->selectedText();
        const QString expectedSelected =
            focused && expected.allSelected ? expected.text : QString();
        if (field->Text() != expected.text || selected != expectedSelected) {
            return QStringLiteral(
                       "%1 field reads \"%2\" with \"%3\" selected, expected \"%4\" with "
                       "\"%5\" selected")
                .arg(name, field->Text(), selected, expected.text, expectedSelected);
        }
        return {};
    }

    QString StateDifference() const {
        for (const QString& difference :
             {Difference("level", editor->Level().Columns(), model.level),
              Difference("undo snapshot", editor->UndoLevel().Columns(), model.snapshot),
              Difference("copied block", editor->ClipBlock().Columns(), model.block)}) {
            if (!difference.isEmpty()) {
                return difference;
            }
        }
        const auto commands = [](bool undo, bool redo, bool paste) {
            return QStringLiteral("Undo %1, Redo %2, Paste %3")
                .arg(undo ? "on" : "off", redo ? "on" : "off", paste ? "on" : "off");
        };
        const QString shownCommands = commands(
            editor->miUndo->isEnabled(), editor->miRedo->isEnabled(), editor->miPaste->isEnabled());
        if (shownCommands != commands(model.undo, model.redo, model.paste)) {
            return shownCommands + ", expected " + commands(model.undo, model.redo, model.paste);
        }
        const TDrawGrid* grid = editor->dgLevel;
        const QString zoomText = QStringLiteral("%1 %").arg(
            QString::number(model.cellSize * 100.0 / 32 / model.perPixel, 'g', 3));
        if (grid->CellSize() != model.cellSize || grid->CellsPerPixel() != model.perPixel ||
            editor->stZoom->text() != zoomText) {
            return QStringLiteral("cells of %1 px, zoom shown \"%2\"; expected %3 px")
                .arg(grid->CellSize())
                .arg(editor->stZoom->text())
                .arg(model.cellSize);
        }
        // The cell stays in the slot under the pointer, also where the view then reaches before
        // the level's first cell or past its last.
        if (zoomedAround) {
            const auto [cell, pointer] = *zoomedAround;
            const auto slotOf = [&](int offset) {  // cells from the view's first to a slot
                return offset >= 0 ? offset / model.perPixel
                                   : -((-offset + model.perPixel - 1) / model.perPixel);
            };
            const QPoint slot(slotOf(cell.x() - grid->LeftCol()),
                              slotOf(cell.y() - grid->TopRow()));
            const QPoint inViewport = pointer - grid->Lead();
            const QPoint wanted(inViewport.x() / Pitch(), inViewport.y() / Pitch());
            if (slot != wanted) {
                return QStringLiteral("cell (%1,%2) is in view slot (%3,%4), not under the pointer")
                    .arg(cell.x())
                    .arg(cell.y())
                    .arg(slot.x())
                    .arg(slot.y());
            }
        }
        if (grid->ColCount() != model.cols || grid->RowCount() != model.rows) {
            return QStringLiteral("grid shows %1 x %2 cells, expected %3 x %4")
                .arg(grid->ColCount())
                .arg(grid->RowCount())
                .arg(model.cols)
                .arg(model.rows);
        }
        if (grid->Selection() != model.Selection() ||
            QPoint(grid->Col(), grid->Row()) != model.current) {
            return QStringLiteral("selection %1 current (%2,%3), expected %4 current (%5,%6)")
                .arg(RectText(grid->Selection()))
                .arg(grid->Col())
                .arg(grid->Row())
                .arg(RectText(model.Selection()))
                .arg(model.current.x())
                .arg(model.current.y());
        }
        // The view follows the current cell as the keys move it.
        if (currentMustBeInView && grid->CellRect(model.current.x(), model.current.y()).size() !=
                                       QSize(model.cellSize, model.cellSize)) {
            return QStringLiteral("current cell (%1,%2) is not wholly in view")
                .arg(model.current.x())
                .arg(model.current.y());
        }
        for (const QString& difference :
             {FieldDifference("width", editor->seWidth, model.width, model.focus == Place::Width),
              FieldDifference("height", editor->seHeight, model.height,
                              model.focus == Place::Height)}) {
            if (!difference.isEmpty()) {
                return difference;
            }
        }
        if (editor->leTitle->text() != model.title) {
            return QStringLiteral("title \"%1\", expected \"%2\"")
                .arg(editor->leTitle->text(), model.title);
        }
        if (editor->FileName() != model.fileName) {
            return QStringLiteral("file name \"%1\", expected \"%2\"")
                .arg(editor->FileName(), model.fileName);
        }
        if (editor->lbTiles->ItemIndex() != model.palette) {
            return QStringLiteral("palette entry %1 selected, expected %2")
                .arg(editor->lbTiles->ItemIndex())
                .arg(model.palette);
        }
        QWidget* focused = QApplication::focusWidget();
        if (focused != FocusWidget(model.focus)) {
            return QStringLiteral("focus on %1, expected the %2")
                .arg(focused ? focused->metaObject()->className() : "nothing", NameOf(model.focus));
        }
        if (saveDialogs != model.saveDialogs || openDialogs != model.openDialogs) {
            return QStringLiteral("%1 save and %2 open dialogs ran, expected %3 and %4")
                .arg(saveDialogs)
                .arg(openDialogs)
                .arg(model.saveDialogs)
                .arg(model.openDialogs);
        }
        if (savedFile) {
            QFile file(*savedFile);
            const QByteArray bytes =
                file.open(QIODevice::ReadOnly) ? file.readAll() : "<unreadable>";
            const QByteArray expected = MapFileBytes(model.files.at(*savedFile));
            if (bytes != expected) {
                qsizetype at = 0;
                while (at < bytes.size() && at < expected.size() && bytes[at] == expected[at]) {
                    ++at;
                }
                return QStringLiteral("%1 holds %2 bytes, expected %3; they differ from byte %4")
                    .arg(*savedFile)
                    .arg(bytes.size())
                    .arg(expected.size())
                    .arg(at);
            }
            const QString reopened = SavedDifference(*editor, *savedFile);
            if (!reopened.isEmpty()) {
                return QStringLiteral("%1 opened in a fresh editor: %2").arg(*savedFile, reopened);
            }
        }
        if (const QString counts = TileCountsDifference(); !counts.isEmpty()) {
            return counts;
        }
        if (QGuiApplication::clipboard()->text() != ClipboardText) {
            return QStringLiteral("the system clipboard holds \"%1\"")
                .arg(QGuiApplication::clipboard()->text());
        }
        return {};
    }

    // Compares every cell wholly in view with what the model says it shows. The cells' edge
    // pixels are left out: the focus frame is drawn there.
    QString ScreenDifference() {
        QCoreApplication::processEvents();  // the repaints the last action asked for
        const TDrawGrid* grid = editor->dgLevel;
        const QWidget* view = grid->viewport();
        const QPoint origin = view->mapTo(editor.get(), QPoint(0, 0));
        const QImage screen =
            editor->windowHandle()
                ->screen()
                ->grabWindow(editor->winId(), origin.x(), origin.y(), view->width(), view->height())
                .toImage()
                .convertToFormat(QImage::Format_RGB32);
        const TGridRect selection = model.Selection();
        if (model.cellSize < TDrawGrid::SmallestLinedCellSize) {
            return {};  // cells of a few pixels, or several a pixel: test_zoomed_out's
        }
        for (int row = 0; row < grid->VisibleRowCount(); ++row) {
            for (int col = 0; col < grid->VisibleColCount(); ++col) {
                const QRect cell(col * Pitch(), row * Pitch(), model.cellSize, model.cellSize);
                if (!view->rect().contains(cell)) {
                    continue;
                }
                const int column = grid->LeftCol() + col;
                const int levelRow = grid->TopRow() + row;
                const bool selected = selection.Contains(column, levelRow);
                const TCell value = model.Cell(column, levelRow);
                const QRect inner(1, 1, model.cellSize - 2, model.cellSize - 2);
                if (!ShowsCell(screen.copy(cell.adjusted(1, 1, -1, -1)),
                               Expected(value, selected).copy(inner), model.cellSize)) {
                    KeepTestPicture(screen, QStringLiteral("view that differs"));
                    return QStringLiteral(
                               "cell (%1,%2) on the screen does not show %3%4 (the view is kept "
                               "where LODEFORGE_TEST_PICTURES names a folder)")
                        .arg(column)
                        .arg(levelRow)
                        .arg(int{value})
                        .arg(selected ? " selected" : "");
                }
            }
        }
        return {};
    }

    const QImage& Expected(int value, bool selected) {
        QImage& image = expectedCells[{value, selected, model.cellSize}];
        if (image.isNull()) {
            image = ExpectedCell(*editor, value, selected, model.cellSize);
        }
        return image;
    }

    QString Report(quint32 seed, int index, const QString& problem) const {
        QString report = QStringLiteral("seed %1, action %2: %3\nthe last actions:")
                             .arg(seed)
                             .arg(index)
                             .arg(problem);
        for (const QString& action : history) {
            report += "\n  " + action;
        }
        return report;
    }

    const QString ClipboardText = QStringLiteral("7");
    std::mt19937 generator;
    std::mt19937 windowGenerator;  // the History dialog's and Tile Counts window's actions
    Model model;
    std::unique_ptr<TBrineholdEditor> editor;
    std::deque<QString> history;
    std::vector<QString> mapPaths;
    std::optional<QString> dialogAnswer;
    std::optional<QString> expectedError;
    bool currentMustBeInView = false;
    // The cell, and the pointer over it in the grid's area (the viewport, and any room before the
    // level left of and above it).
    std::optional<std::pair<QPoint, QPoint>> zoomedAround;
    std::optional<QString> savedFile;  // the map file the last action wrote
    QString actionProblem;             // what an action found wrong while it ran
    int saveDialogs = 0;
    int openDialogs = 0;
    std::map<std::tuple<int, bool, int>, QImage> expectedCells;  // value, selected, cell size
};

LODEFORGE_WINDOW_TEST_MAIN(WindowSoakTest)
#include "test_window_soak.moc"
