// Getting around the level: the zoom (View menu, its shortcuts, Ctrl+wheel), what the grid paints
// at each zoom, and the status bar.
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QWindow>
#include <algorithm>
#include <tuple>

#include "EditorTestSupport.h"
#include "TestPictures.h"
#include "document/Palette.h"
#include "mapformat/TileCodes.h"
#include "widgets/ElidedLabel.h"
#include "widgets/ImageListBox.h"
#include "widgets/LabeledEdit.h"
#include "widgets/SpinEdit.h"

using namespace lodeforge;
using namespace lodeforge::testkit;

namespace {

// Counts the paint events a widget receives.
class TPaintCounter : public QObject {
  public:
    explicit TPaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int Count = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        Count += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

// Moves the mouse without a button over a cell, through the window as the system does.
void Hover(TBrineholdEditor& editor, int col, int row) {
    const QPoint pos = editor.dgLevel->viewport()->mapTo(&editor, CellCentre(editor, col, row));
    QTest::mouseMove(editor.windowHandle(), pos);
}

// Runs every pending repaint.
void Settle() {
    for (int pass = 0; pass < 3; ++pass) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

}  // namespace

class ViewTest : public QObject {
    Q_OBJECT
  private slots:
    void init() { editor = StartEditor(); }
    void cleanup() { editor.reset(); }

    // The View menu's keys work wherever the focus is, step through 4 cells a pixel to 200 % and
    // stop at either end with the command disabled; the title field never sees them.
    void zoomShortcutsStepThroughTheZoomWindowWide() {
        editor->leTitle->setFocus();
        const auto zoom = [&] { return editor->dgLevel->CellSize(); };
        Press(*editor, Qt::Key_Equal, Qt::ControlModifier);
        QCOMPARE(zoom(), 40);
        QCOMPARE(editor->stZoom->text(), QStringLiteral("125 %"));
        Press(*editor, Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(zoom(), 48);
        for (int i = 0; i < 3; ++i) {
            Press(*editor, Qt::Key_Plus, Qt::ControlModifier);
        }
        QCOMPARE(zoom(), 64);
        QVERIFY(!editor->miZoomIn->isEnabled());
        Press(*editor, Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(zoom(), 32);
        // Cell sizes, cells a pixel and the zoom shown.
        const QList<std::tuple<int, int, QString>> out{
            {24, 1, "75 %"},  {16, 1, "50 %"},   {8, 1, "25 %"},
            {4, 1, "12.5 %"}, {2, 1, "6.25 %"},  {1, 1, "3.13 %"},
            {1, 2, "1.56 %"}, {1, 4, "0.781 %"}, {1, 4, "0.781 %"}};
        for (const auto& [size, perPixel, shown] : out) {
            Press(*editor, Qt::Key_Minus, Qt::ControlModifier);
            QCOMPARE(zoom(), size);
            QCOMPARE(editor->dgLevel->CellsPerPixel(), perPixel);
            QCOMPARE(editor->stZoom->text(), shown);
        }
        QVERIFY(!editor->miZoomOut->isEnabled());
        QVERIFY(editor->miZoomIn->isEnabled());
        QCOMPARE(editor->leTitle->text(), QString());
        QVERIFY(editor->leTitle->hasFocus());
    }

    // Ctrl+wheel zooms around the cell under the pointer: it stays under the pointer.
    void ctrlWheelZoomsAroundTheCellUnderThePointer() {
        editor->seWidth->SetValue(200);
        editor->seHeight->SetValue(200);
        editor->dgLevel->horizontalScrollBar()->setValue(50);
        editor->dgLevel->verticalScrollBar()->setValue(40);
        const QPoint pointer = CellCentre(*editor, 57, 45);
        for (int notches : {-1, -2, 3, 2, -4}) {
            const int before = editor->dgLevel->CellSize();
            Wheel(*editor, pointer, notches, Qt::ControlModifier);
            QVERIFY(editor->dgLevel->CellSize() != before);
            QVERIFY2(editor->dgLevel->CellRect(57, 45).contains(pointer),
                     qPrintable(QStringLiteral("at %1 px").arg(editor->dgLevel->CellSize())));
        }
        QCOMPARE(editor->dgLevel->CellSize(), 16);
    }

    // From Fit Level on a 1000 x 1000 level, notch by notch up to 200 % and back down to 4 cells
    // a pixel, the cell under the pointer stays under it, as the status bar reports it: the
    // pixel's top-left cell below a pixel a cell, and also where the view reaches past the
    // level's last row or before its first column for it.
    void ctrlWheelKeepsTheCellUnderThePointerAtEveryStepFromFitLevel() {
        editor->seWidth->SetValue(1000);
        editor->seHeight->SetValue(1000);
        editor->miFitLevel->trigger();
        TDrawGrid* grid = editor->dgLevel;
        QCOMPARE(grid->CellsPerPixel(), 4);
        for (const QPoint cell : {QPoint(178, 930), QPoint(2, 998)}) {
            editor->miFitLevel->trigger();
            const QPoint inWindow =
                grid->viewport()->mapTo(editor.get(), grid->CellRect(cell.x(), cell.y()).center());
            QTest::mouseMove(editor->windowHandle(), inWindow);
            const QPoint start(cell.x() / 4 * 4, cell.y() / 4 * 4);
            const auto expectShown = [&] {
                const int perPixel = grid->CellsPerPixel();
                QVERIFY2(
                    editor->stPointerCell->text().startsWith(
                        QStringLiteral("Column %1, Row %2:")
                            .arg(start.x() / perPixel * perPixel)
                            .arg(start.y() / perPixel * perPixel)),
                    qPrintable(editor->stPointerCell->text() + " at " + editor->stZoom->text()));
            };
            expectShown();
            const auto notch = [&](int notches) {
                Wheel(*editor, grid->viewport()->mapFrom(editor.get(), inWindow), notches,
                      Qt::ControlModifier);
                expectShown();
            };
            while (grid->ZoomStepIndex() < static_cast<int>(TDrawGrid::ZoomSteps.size()) - 1) {
                notch(1);
            }
            if (cell == QPoint(2, 998)) {
                QCoreApplication::processEvents();
                KeepTestPicture(editor->grab().toImage(), QStringLiteral("zoomed in by a corner"));
            }
            while (grid->ZoomStepIndex() > 0) {
                notch(-1);
            }
        }
    }

    // What a tile cell shows at each zoom, against the cell at 100 %: at 200 % every picture
    // pixel is a 2 x 2 block; below 100 % the picture is scaled smoothly, so the cell is the
    // 100 % cell averaged down (within rounding); the grid lines stay 1 pixel.
    void cellsAreScaledPictures_data() {
        QTest::addColumn<int>("cellSize");
        QTest::addColumn<bool>("selected");
        QTest::newRow("200 %") << 64 << false;
        QTest::newRow("200 %, selected") << 64 << true;
        QTest::newRow("50 %") << 16 << false;
        QTest::newRow("25 %, selected") << 8 << true;
    }

    void cellsAreScaledPictures() {
        QFETCH(int, cellSize);
        QFETCH(bool, selected);
        const QList<int> tiles{tile::Secret, tile::PlatformMiddle, PositionOfTile("Ladder"),
                               PositionOfTile("Water Start")};
        for (int i = 0; i < tiles.size(); ++i) {
            SelectCells(*editor, i, 0, i, 0);
            DoubleClickTile(*editor, tiles[i]);
        }
        editor->dgLevel->SetSelection(selected ? TGridRect{0, 0, 3, 0} : TGridRect{5, 5, 5, 5});
        editor->dgLevel->SetCellSize(cellSize, QPoint(0, 0));
        editor->lbTiles->setFocus();  // no focus frame over the cells
        Settle();
        for (int i = 0; i < tiles.size(); ++i) {
            const QImage shown = ScreenCell(*editor, i, 0);
            QCOMPARE(shown.size(), QSize(cellSize, cellSize));
            QVERIFY(
                ShowsCell(shown, ExpectedCell(*editor, tiles[i], selected, cellSize), cellSize));
        }
        // Row 1 is empty and not selected: black cells between 1-pixel lines.
        const QImage grid = editor->dgLevel->viewport()->grab().toImage();
        const int y = cellSize + 1 + cellSize / 2;
        const QList<QColor> across{grid.pixelColor(cellSize - 1, y), grid.pixelColor(cellSize, y),
                                   grid.pixelColor(cellSize + 1, y)};
        QCOMPARE(across, (QList<QColor>{Qt::black, QColor(192, 192, 192), Qt::black}));
        const QList<QColor> down{grid.pixelColor(3, 2 * cellSize),
                                 grid.pixelColor(3, 2 * cellSize + 1),
                                 grid.pixelColor(3, 2 * cellSize + 2)};
        QCOMPARE(down, (QList<QColor>{Qt::black, QColor(192, 192, 192), Qt::black}));
        KeepTestPicture(
            grid, QStringLiteral("cells-%1px%2").arg(cellSize).arg(selected ? "-selected" : ""));
    }

    // The whole view as the window shows it, its cells copied from the cell images, is every
    // cell as the editor paints it one by one (dgLevelDrawCell), at each zoom step with lines:
    // tiles with and without see-through pixels, empty cells, the selection, the lines, the
    // focus frame on the current cell (the last in view, where the view's edge may cut it) and
    // the area past the last column.
    void theViewIsEveryCellAsPaintedOneByOne_data() {
        QTest::addColumn<int>("cellSize");
        QTest::addColumn<int>("columns");
        QTest::newRow("200 %") << 64 << 40;
        QTest::newRow("150 %") << 48 << 40;
        QTest::newRow("100 %") << 32 << 40;
        QTest::newRow("100 %, past the last column") << 32 << 7;
        QTest::newRow("50 %") << 16 << 40;
        QTest::newRow("25 %") << 8 << 150;
    }

    void theViewIsEveryCellAsPaintedOneByOne() {
        QFETCH(int, cellSize);
        QFETCH(int, columns);
        TDrawGrid& grid = *editor->dgLevel;
        editor->seWidth->SetValue(columns);
        const QList<int> tiles{tile::PlatformMiddle, tile::WoodenCrate, tile::Secret,
                               PositionOfTile("Ladder"), tile::SteelCrate};
        for (int col = 0; col < columns; ++col) {
            grid.SetSelection(TGridRect{col, 0, col, grid.RowCount() - 1});
            DoubleClickTile(*editor, tiles[col % tiles.size()]);
        }
        for (int row = 0; row < grid.RowCount(); row += 2) {
            grid.SetSelection(TGridRect{0, row, columns - 1, row});
            if (row % 4 == 0) {
                DoubleClickTile(*editor, tiles[row / 4 % tiles.size()]);
            } else {
                editor->btnClearClick();
            }
        }
        grid.SetCellSize(cellSize, QPoint(0, 0));
        // The last column in view, mostly cut by its edge.
        const int cut = std::min(columns - 1, (grid.viewport()->width() - 1) / (cellSize + 1));
        grid.setFocus();
        grid.SetSelection(TGridRect{1, 1, cut, 6});
        Settle();
        const QPoint origin = grid.viewport()->mapTo(editor.get(), QPoint(0, 0));
        const auto shown = [&] {
            grid.Refresh();
            return editor->windowHandle()
                ->screen()
                ->grabWindow(editor->winId(), origin.x(), origin.y(), grid.viewport()->width(),
                             grid.viewport()->height())
                .toImage()
                .convertToFormat(QImage::Format_RGB32);
        };
        const QImage copied = shown();
        grid.SetOnCellImage(nullptr);
        const QImage painted = shown();
        editor->ConnectGridPainting();
        KeepTestPicture(copied, QStringLiteral("view-%1px-%2-columns").arg(cellSize).arg(columns));
        QCOMPARE(copied, painted);
        // Painted elsewhere than into the window (a grab), the same pixels.
        QCOMPARE(grid.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32), painted);
    }

    // Mouse, keyboard and at-once repaints work in cells of the zoom.
    void selectionAndEditingFollowTheZoom() {
        editor->dgLevel->SetCellSize(16, QPoint(0, 0));
        SelectCells(*editor, 30, 20, 32, 21);  // far past the 100 % view
        QCOMPARE(editor->dgLevel->Selection(), (TGridRect{30, 20, 32, 21}));
        DoubleClickTile(*editor, tile::WoodenCrate);
        QCOMPARE(editor->Level()[32][21], TCell(tile::WoodenCrate));
        const QImage shown = ScreenCell(*editor, 32, 21);  // painted at once, no settle
        QCOMPARE(shown.size(), QSize(16, 16));
        QCOMPARE(shown, editor->dgLevel->grab(editor->dgLevel->CellRect(32, 21))
                            .toImage()
                            .convertToFormat(QImage::Format_RGB32));
        QVERIFY(shown.pixel(8, 8) != QApplication::palette().color(QPalette::Highlight).rgb());

        // A page is as many rows as the zoom shows.
        const int page = (editor->dgLevel->viewport()->height() + 1) / 17;
        editor->dgLevel->SetSelection(TGridRect{0, 0, 0, 0});
        editor->dgLevel->setFocus();
        Press(*editor, Qt::Key_PageDown);
        QCOMPARE(editor->dgLevel->Row(), page);
        editor->seHeight->SetValue(200);
        editor->dgLevel->setFocus();
        Press(*editor, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(editor->dgLevel->Row(), 199);
        QCOMPARE(editor->dgLevel->CellRect(39, 199).size(), QSize(16, 16));  // scrolled to it
    }

    // The status bar sits below the properties panel and reports the cell under the pointer
    // with its tile, the selection's size and corner, the zoom and the map file, without
    // repainting the grid.
    void statusBarReportsWithoutRepaintingTheGrid() {
        // A notice (earlier tests leave levels to recover) takes the file name's room for a while.
        editor->ShowNotice(QString());
        QCoreApplication::processEvents();
        QVERIFY(editor->sbStatus->geometry().top() >=
                editor->Panel2->mapTo(editor.get(), QPoint(0, editor->Panel2->height())).y());
        QCOMPARE(editor->stSelection->text(), QStringLiteral("1 x 1 from Column 0, Row 0"));
        QCOMPARE(editor->stZoom->text(), QStringLiteral("100 %"));
        QCOMPARE(editor->stFileName->text(), QStringLiteral("not saved yet"));
        QCOMPARE(editor->stPointerCell->text(), QString());
        editor->dgLevel->SetSelection(TGridRect{15, 5, 15, 5});
        editor->lbTiles->SetItemIndex(tile::WoodenCrate);
        editor->lbTilesDblClick();
        editor->dgLevel->horizontalScrollBar()->setValue(3);
        Settle();

        TPaintCounter paints(editor->dgLevel->viewport());
        Hover(*editor, 15, 5);
        QCOMPARE(editor->stPointerCell->text(), QStringLiteral("Column 15, Row 5: Wooden Crate"));
        Hover(*editor, 4, 0);
        QCOMPARE(editor->stPointerCell->text(), QStringLiteral("Column 4, Row 0: empty"));
        Settle();
        QCOMPARE(paints.Count, 0);

        SelectCells(*editor, 4, 1, 6, 2);
        QCOMPARE(editor->stSelection->text(), QStringLiteral("3 x 2 from Column 4, Row 1"));
        QCOMPARE(editor->stPointerCell->text(), QStringLiteral("Column 6, Row 2: empty"));

        const QTemporaryDir folder;
        editor->SaveMap(folder.filePath(QStringLiteral("grotto.txt")));
        QCOMPARE(editor->stFileName->text(), QStringLiteral("grotto.txt"));
        Press(*editor, Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(editor->stFileName->text(), QStringLiteral("not saved yet"));
        // Every field shows its whole text.
        for (const QLabel* field : {editor->stPointerCell, editor->stSelection, editor->stZoom,
                                    static_cast<QLabel*>(editor->stFileName)}) {
            QVERIFY2(field->width() >= field->fontMetrics().horizontalAdvance(field->text()),
                     qPrintable(field->text()));
        }

        // A name too long for the bar is cut in the middle; the window keeps its width. (No
        // notice takes room from it: the count of recoverable levels that the editors of the
        // tests before this one left behind is cleared.)
        editor->ShowNotice(QString());
        const int width = editor->width();
        const QString longName = QString(200, u'a') + QStringLiteral("-end.txt");
        editor->SaveMap(folder.filePath(longName));
        Settle();
        QCOMPARE(editor->width(), width);
        const QString shown = editor->stFileName->text();
        QVERIFY2(shown.startsWith(u'a') && shown.endsWith(QStringLiteral("-end.txt")) &&
                     shown.size() < longName.size(),
                 qPrintable(shown));
        QVERIFY(editor->stFileName->width() >=
                editor->stFileName->fontMetrics().horizontalAdvance(shown));
        QCOMPARE(editor->stFileName->toolTip(),
                 QFileInfo(folder.filePath(longName)).absoluteFilePath());
    }

    // New Level and Open each repaint the grid once, showing the new level and its terrain,
    // from a level of another size and terrain with a selection.
    void newLevelAndOpenEachRepaintTheGridOnce() {
        const QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("cave.txt"));
        WriteAll(path, "Cave\r\nterrain 3\r\nbackground 1\r\nwater dark\r\n" + QByteArray(30, 'x') +
                           "\r\n" + QByteArray(30, 'o') + "\r\n");
        for (const bool open : {false, true}) {
            editor->seWidth->SetValue(open ? 45 : 60);
            editor->cbTerrainType->setCurrentIndex(1);
            editor->cbTerrainTypeClick();
            SelectCells(*editor, 2, 2, 5, 5);
            const int column = editor->dgLevel->Col();  // where the selection collapses
            const int row = editor->dgLevel->Row();
            Settle();
            TPaintCounter paints(editor->dgLevel->viewport());
            if (open) {
                editor->LoadMap(path);
            } else {
                Press(*editor, Qt::Key_N, Qt::ControlModifier);
            }
            Settle();
            QCOMPARE(paints.Count, 1);
            QCOMPARE(editor->dgLevel->ColCount(), open ? 30 : 40);
            QCOMPARE(editor->dgLevel->Selection(), (TGridRect{column, row, column, row}));
            const int terrain = open ? 2 : 0;
            QVERIFY(ShowsCell(ScreenCell(*editor, 0, 0),
                              ExpectedCell(*editor, open ? PositionOfMapChar('x') : -1, false),
                              editor->dgLevel->CellSize()));
            QCOMPARE(editor->ilTiles.Render(0, TDrawingStyle::Normal),
                     editor->ilTerrain.Render(terrain, TDrawingStyle::Normal));
        }
    }

  private:
    std::unique_ptr<TBrineholdEditor> editor;
};

LODEFORGE_WINDOW_TEST_MAIN(ViewTest)
#include "test_view.moc"
