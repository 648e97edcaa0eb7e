// What the level grid view paints: tiles, the selection's highlight, aqua and masks, cells
// repainted at once, the terrain picture.
#include <QAbstractItemView>
#include <QComboBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QWindow>

#include "EditorTestSupport.h"
#include "TestPictures.h"
#include "widgets/ImageListBox.h"
#include "widgets/LabeledEdit.h"
#include "widgets/SpinEdit.h"

using namespace lodeforge;
using namespace lodeforge::testkit;
using lodeforge::tile::PlatformMiddle;
using lodeforge::tile::Secret;

namespace {

// Drives a real editor window by mouse and keyboard and compares single cells of the grid, pixel
// by pixel, with reference pictures. Most tests select cells, fill them by double-clicking a
// palette tile and then look at the result in one of two ways. PaintedCell renders the cell anew,
// so it checks the painting rules alone; ScreenCell reads what is already on the screen, so it
// checks that the edit itself repainted the cell. The order of steps counts: a cell shows its
// highlighted form only until the selection moves elsewhere.
QColor Highlight() {
    return QApplication::palette().color(QPalette::Active, QPalette::Highlight);
}

// The image the grid paints for a cell when asked to repaint it from scratch, with the focus
// elsewhere so that no focus rectangle is drawn over it.
QImage PaintedCell(TBrineholdEditor& editor, int col, int row) {
    editor.leTitle->setFocus();
    const QRect cell = editor.dgLevel->CellRect(col, row);
    // grab() renders the widget into a new pixmap instead of reading the screen, so a repaint the
    // editor forgot does not show up here. The conversion matters because two QImages of different
    // formats never compare equal.
    return editor.dgLevel->viewport()->grab(cell).toImage().convertToFormat(QImage::Format_RGB32);
}

}  // namespace

class GridPaintingTest : public QObject {
    Q_OBJECT
  private slots:
    // Qt Test calls this before every data row too, so no level, selection or scroll position
    // carries over from one row to the next.
    void init() { editor = StartEditor(); }
    // Runs after a failed check as well, since a failing QCOMPARE only returns from the test
    // function.
    void cleanup() { editor.reset(); }

    void cellsShowTheirTilesByThePaintingRules_data() {
        // A position of -1 means an empty cell; the other rows hold a tile's index in the palette.
        QTest::addColumn<int>("position");
        QTest::addColumn<bool>("selected");
        QTest::newRow("empty") << -1 << false;
        QTest::newRow("empty selected") << -1 << true;
        QTest::newRow("platform middle") << PlatformMiddle << false;
        QTest::newRow("platform middle selected") << PlatformMiddle << true;
        QTest::newRow("secret") << Secret << false;
        QTest::newRow("secret selected") << Secret << true;
        QTest::newRow("wooden crate selected") << tile::WoodenCrate << true;
        QTest::newRow("enemy 5") << tile::Enemy5 << false;
    }
    void cellsShowTheirTilesByThePaintingRules() {
        QFETCH(int, position);
        QFETCH(bool, selected);
        SelectCells(*editor, 2, 2, 2, 2);
        // There is no palette entry for -1, so the empty rows first place tile 0 and then clear
        // it. The cell has thus held a picture before it is expected to look empty.
        DoubleClickTile(*editor, position < 0 ? 0 : position);
        if (position < 0) {
            btnClearClickThroughTheButton();
        }
        if (!selected) {
            // Moving the selection to (5, 5) is what takes the highlight off (2, 2); the cell's
            // content stays.
            SelectCells(*editor, 5, 5, 5, 5);
        }
        QCOMPARE(PaintedCell(*editor, 2, 2), ExpectedCell(*editor, position, selected));
    }

    void platformMiddleShowsBlackBelowItsPieceAndHighlightWhenSelected() {
        SelectCells(*editor, 1, 1, 1, 1);
        DoubleClickTile(*editor, PlatformMiddle);
        // Both pictures are of cell (1, 1): this one while it is still selected, the next after
        // the selection has moved to (3, 3).
        QImage selected = PaintedCell(*editor, 1, 1);
        SelectCells(*editor, 3, 3, 3, 3);
        QImage normal = PaintedCell(*editor, 1, 1);
        QCOMPARE(normal.pixelColor(16, 28), QColor(Qt::black));
        // Below the piece the picture is aqua, blended too: no longer black, not yet highlight.
        const QColor aqua(0, 255, 255);
        // Each channel is the halved sum of aqua and highlight, rounded down. With a highlight of
        // (0, 120, 215) that gives (0, 187, 235).
        QCOMPARE(selected.pixelColor(16, 28), QColor((aqua.red() + Highlight().red()) / 2,
                                                     (aqua.green() + Highlight().green()) / 2,
                                                     (aqua.blue() + Highlight().blue()) / 2));
        // Makes sure that (16, 6) lies on the piece, not on the black below it, before the tint is
        // measured there.
        QVERIFY(normal.pixelColor(16, 6) != QColor(Qt::black));
        // The piece is tinted half way toward the highlight colour.
        const QColor piece = normal.pixelColor(16, 6);
        const QColor tinted = selected.pixelColor(16, 6);
        // A difference of one is allowed because halving an odd sum can round either way.
        QVERIFY(qAbs(tinted.red() - (piece.red() + Highlight().red()) / 2) <= 1);
        QVERIFY(qAbs(tinted.blue() - (piece.blue() + Highlight().blue()) / 2) <= 1);
        KeepTestPicture(normal.scaled(128, 128), QStringLiteral("platform-middle"));
    }

    void secretShowsWhiteLettersOnBlackAndOnABlendWhenSelected() {
        SelectCells(*editor, 1, 1, 1, 1);
        DoubleClickTile(*editor, Secret);
        const QImage selected = PaintedCell(*editor, 1, 1);
        SelectCells(*editor, 3, 3, 3, 3);
        const QImage normal = PaintedCell(*editor, 1, 1);
        int white = 0;
        int black = 0;
        // Goes over all 1024 pixels. A pixel that is white when unselected must stay white when
        // selected; each other pixel must be pure black and turn into half the highlight, so a
        // highlight of (0, 120, 215) gives (0, 60, 107).
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                const QColor n = normal.pixelColor(x, y);
                const QColor s = selected.pixelColor(x, y);
                if (n == QColor(Qt::white)) {
                    ++white;
                    QCOMPARE(s, QColor(Qt::white));
                } else {
                    ++black;
                    QCOMPARE(n, QColor(Qt::black));
                    QCOMPARE(s, QColor(Highlight().red() / 2, Highlight().green() / 2,
                                       Highlight().blue() / 2));
                }
            }
        }
        // The loop alone would also accept a picture of one colour; these two lower limits demand
        // both letters and background.
        QVERIFY(white > 40);
        QVERIFY(black > 500);
    }

    void aPlacedTileIsOnTheScreenAtOnce() {
        SelectCells(*editor, 0, 0, 1, 1);
        DoubleClickTile(*editor, tile::WoodenCrate);
        // No event loop ran since: the screen already shows the new cells. The current cell,
        // the pressed (0, 0), may carry the focus rectangle along its edge.
        QCOMPARE(ScreenCell(*editor, 1, 1), ExpectedCell(*editor, tile::WoodenCrate, true));
        // Cuts one pixel off each side of the 32 by 32 picture, which leaves 30 by 30 and drops
        // the edge where the focus rectangle may lie.
        QCOMPARE(ScreenCell(*editor, 0, 0).copy(1, 1, 30, 30),
                 ExpectedCell(*editor, tile::WoodenCrate, true).copy(1, 1, 30, 30));
    }

    // Placing a single-instance tile empties its other copies at once, each shown in its own
    // state: one inside the selection stays highlighted, one outside turns black.
    void emptiedCopiesOfASingleInstanceTileShowTheirOwnSelectionState() {
        constexpr int HeartCrate = tile::HeartCrate;
        SelectCells(*editor, 2, 2, 2, 2);
        DoubleClickTile(*editor, HeartCrate);
        // The second heart crate comes from copy and paste, because placing the tile from the
        // palette would empty the first one.
        Press(*editor, Qt::Key_C, Qt::ControlModifier);
        SelectCells(*editor, 6, 1, 6, 1);
        Press(*editor, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(editor->Level()[6][1], TCell{HeartCrate});
        // Columns and rows 0 to 3 take in the copy at (2, 2) but not the one at (6, 1), so one
        // placement covers both cases.
        SelectCells(*editor, 0, 0, 3, 3);
        DoubleClickTile(*editor, HeartCrate);
        QCOMPARE(editor->Level()[2][2], EmptyCell);
        QCOMPARE(editor->Level()[6][1], EmptyCell);
        // No event loop ran since: this is what the moved tile's repaint put on the screen.
        QCOMPARE(ScreenCell(*editor, 2, 2), ExpectedCell(*editor, -1, true));
        QCOMPARE(ScreenCell(*editor, 6, 1), ExpectedCell(*editor, -1, false));
        QCOMPARE(ScreenCell(*editor, 0, 0), ExpectedCell(*editor, HeartCrate, true));
    }

    // Placing a single-instance tile empties its other copy: at once, that cell shows as empty
    // in its real state, highlighted inside the selection and black outside it.
    void theCopyASingleInstancePlacementEmptiesShowsItsSelectedState_data() {
        QTest::addColumn<QPoint>("copy");
        QTest::addColumn<QRect>("selection");
        QTest::addColumn<bool>("copySelected");
        QTest::newRow("inside the selection")
            << QPoint(3, 2) << QRect(QPoint(0, 0), QPoint(4, 3)) << true;
        QTest::newRow("outside the selection")
            << QPoint(6, 5) << QRect(QPoint(0, 0), QPoint(2, 2)) << false;
    }
    void theCopyASingleInstancePlacementEmptiesShowsItsSelectedState() {
        QFETCH(QPoint, copy);
        QFETCH(QRect, selection);
        QFETCH(bool, copySelected);
        SelectCells(*editor, copy.x(), copy.y(), copy.x(), copy.y());
        DoubleClickTile(*editor, tile::HeartCrate);
        // A QRect built from two corner points gives the same corners back: (0, 0) and (4, 3)
        // return a right of 4 and a bottom of 3. The copy at (3, 2) is therefore inside, while (6,
        // 5) is outside the selection that ends at (2, 2).
        SelectCells(*editor, selection.left(), selection.top(), selection.right(),
                    selection.bottom());
        // The selection covers several cells, but a single-instance tile lands in its top-left
        // one, (0, 0).
        DoubleClickTile(*editor, tile::HeartCrate);
        QCOMPARE(editor->Level()[copy.x()][copy.y()], EmptyCell);
        QCOMPARE(editor->Level()[0][0], TCell{tile::HeartCrate});
        // No event loop ran since: this is what the placement itself painted.
        const QImage emptied = ScreenCell(*editor, copy.x(), copy.y());
        const QImage placed = ScreenCell(*editor, 0, 0);
        // grabWindow counts from the window's corner, so the viewport's origin has to be converted
        // first.
        const QPoint grid = editor->dgLevel->viewport()->mapTo(editor.get(), QPoint(0, 0));
        // Kept before the two comparisons, so the picture exists even when one of them fails.
        // Eight columns and seven rows of 33 pixels take in the copy at (6, 5).
        KeepTestPicture(editor->windowHandle()
                            ->screen()
                            ->grabWindow(editor->winId(), grid.x(), grid.y(), 8 * 33, 7 * 33)
                            .toImage(),
                        QStringLiteral("single-instance-moved-%1").arg(QTest::currentDataTag()));
        QCOMPARE(emptied, ExpectedCell(*editor, -1, copySelected));
        QCOMPARE(placed, ExpectedCell(*editor, tile::HeartCrate, true));
    }

    void aCellScrolledOutOfViewIsPaintedWhenItComesIntoView() {
        editor->dgLevel->verticalScrollBar()->setValue(20);
        QTRY_COMPARE(editor->dgLevel->TopRow(), 20);
        // Set directly rather than with SelectCells, since a cell scrolled out of view cannot be
        // pressed with the mouse.
        editor->dgLevel->SetSelection({0, 0, 0, 0});
        DoubleClickTile(*editor, tile::SteelCrate);
        QCOMPARE(editor->Level()[0][0], TCell{tile::SteelCrate});
        // A cell out of view has an empty rectangle, so nothing of it could be painted at the time
        // of the placement.
        QCOMPARE(editor->dgLevel->CellRect(0, 0), QRect());
        editor->dgLevel->verticalScrollBar()->setValue(0);
        QTRY_COMPARE(PaintedCell(*editor, 0, 0), ExpectedCell(*editor, tile::SteelCrate, true));
    }

    void choosingATerrainChangesThePaletteEntryAndTerrainCellsOnly_data() {
        QTest::addColumn<QString>("way");
        QTest::newRow("arrow keys") << "keys";
        QTest::newRow("mouse on the open list") << "mouse";
    }
    void choosingATerrainChangesThePaletteEntryAndTerrainCellsOnly() {
        QFETCH(QString, way);
        SelectCells(*editor, 0, 0, 2, 0);
        DoubleClickTile(*editor, tile::Terrain);
        // The cells and the state of Undo are noted here to show later that a terrain choice
        // changes neither.
        const TLevelGrid before = editor->Level();
        const bool undo = editor->miUndo->isEnabled();
        // Takes the highlight off the terrain cells, so that (1, 0) can be compared with the
        // picture in its normal style.
        SelectCells(*editor, 5, 5, 5, 5);
        if (way == "keys") {
            editor->cbTerrainType->setFocus();
            // The box starts on index 0, so two presses reach index 2, the same entry the mouse
            // picks below.
            Press(*editor, Qt::Key_Down);
            Press(*editor, Qt::Key_Down);
        } else {
            QTest::mouseClick(editor->cbTerrainType, Qt::LeftButton);
            QAbstractItemView* list = editor->cbTerrainType->view();
            QTRY_VERIFY(list->isVisible());
            // The list takes no release this soon after the click that opened it.
            QTest::qWait(QApplication::doubleClickInterval());
            const QPoint third = list->visualRect(list->model()->index(2, 0)).center();
            QTest::mouseMove(list->viewport(), third);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, third);
            // Waits for the open list to vanish, as it could still cover the cells and the palette
            // when the screen is read.
            QTRY_VERIFY(!list->isVisible());
        }
        QCOMPARE(editor->cbTerrainType->currentIndex(), 2);
        QCOMPARE(editor->LevelProperties().Terrain, 2);
        QCOMPARE(editor->Level(), before);
        QCOMPARE(editor->miUndo->isEnabled(), undo);
        const QImage third = editor->ilTerrain.Render(2, TDrawingStyle::Normal)
                                 .convertToFormat(QImage::Format_RGB32);
        QCOMPARE(ScreenCell(*editor, 1, 0), third);
        // Image 0 of the tile pictures must itself have become the chosen terrain's picture.
        QCOMPARE(
            editor->ilTiles.Render(0, TDrawingStyle::Normal).convertToFormat(QImage::Format_RGB32),
            third);
        // The palette list shows it too, on the screen: it was repainted, not only changed.
        const QRect row = editor->lbTiles->visualItemRect(editor->lbTiles->item(0));
        // The picture starts 2 pixels from the row's left edge and is centred in its height: a row
        // of 36 pixels leaves (36 - 32) / 2 = 2 above it.
        const QPoint picture = editor->lbTiles->viewport()->mapTo(
            editor.get(), row.topLeft() + QPoint(2, (row.height() - 32) / 2));
        const auto shownInPalette = [&] {
            return editor->windowHandle()
                ->screen()
                ->grabWindow(editor->winId(), picture.x(), picture.y(), 32, 32)
                .toImage()
                .convertToFormat(QImage::Format_RGB32);
        };
        // The lambda grabs the screen again on each try, which gives the list time to repaint
        // through the event loop.
        QTRY_COMPARE(shownInPalette(), third);
    }

    void theAreaPastTheLastColumnShowsTheButtonFace() {
        editor->resize(1200, editor->height());
        editor->seWidth->SetValue(20);
        QCOMPARE(editor->dgLevel->ColCount(), 20);
        // Twenty columns of 33 pixels end at 660. The wait lets the resize take effect, so that
        // the pixel read below at x = 665 lies inside the viewport but past the last column.
        QTRY_VERIFY(editor->dgLevel->viewport()->width() > 20 * 33 + 10);
        const QImage grid = editor->dgLevel->viewport()->grab().toImage();
        QCOMPARE(grid.pixelColor(20 * 33 + 5, 10),
                 editor->dgLevel->palette().color(QPalette::Button));
    }

    void aWidthChangeCollapsesTheSelection() {
        SelectCells(*editor, 1, 1, 4, 3);
        QCOMPARE(editor->dgLevel->Selection(), (TGridRect{1, 1, 4, 3}));
        // The selected columns 1 to 4 would still fit into 30 columns; the selection collapses all
        // the same.
        editor->seWidth->SetValue(30);
        // Onto the pressed cell, which the drag left current.
        QCOMPARE(editor->dgLevel->Selection(), (TGridRect{1, 1, 1, 1}));
    }

  private:
    void btnClearClickThroughTheButton() {
        QTest::mouseClick(static_cast<QWidget*>(editor->btnClear), Qt::LeftButton);
    }

    // Owned by the fixture, so closing the window does not end its life; cleanup() does.
    std::unique_ptr<TBrineholdEditor> editor;
};

// The class is declared in a .cpp file, so the moc output has to be included below it; without it
// the program does not link.
LODEFORGE_WINDOW_TEST_MAIN(GridPaintingTest)
#include "test_grid_painting.moc"
