// The pointer tools through the real window: the tool bar and its shortcuts, Brush, Rectangle,
// Fill and Eraser driven with mouse presses, drags and releases on the grid, the single-instance
// tiles, right-click picking, and placing from the keyboard.
#include <QComboBox>
#include <QLabel>
#include <QListWidgetItem>
#include <QPainter>
#include <QScrollBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <vector>

#include "EditorTestSupport.h"
#include "TestPictures.h"
#include "common/CellLine.h"
#include "widgets/ElidedLabel.h"
#include "widgets/ImageGrid.h"
#include "widgets/ImageListBox.h"
#include "widgets/LabeledEdit.h"
#include "widgets/SpinEdit.h"

using namespace lodeforge;
using namespace lodeforge::testkit;

using lodeforge::tile::HeartCrate;
using lodeforge::tile::SteelCrate;
using lodeforge::tile::WoodenCrate;

namespace {

QWidget* View(TBrineholdEditor& editor) {
    return editor.dgLevel->viewport();
}

// Chooses a tool by its letter, pressed while the grid has the focus.
void ChooseTool(TBrineholdEditor& editor, Qt::Key letter) {
    editor.dgLevel->setFocus();
    Press(editor, letter);
}

// A left-button drag on the grid through the centres of the cells, one pointer move each.
void Drag(TBrineholdEditor& editor, const std::vector<QPoint>& cells) {
    QTest::mousePress(View(editor), Qt::LeftButton, {},
                      CellCentre(editor, cells[0].x(), cells[0].y()));
    for (std::size_t i = 1; i < cells.size(); ++i) {
        QTest::mouseMove(View(editor), CellCentre(editor, cells[i].x(), cells[i].y()));
    }
    QTest::mouseRelease(View(editor), Qt::LeftButton, {},
                        CellCentre(editor, cells.back().x(), cells.back().y()));
}

int CountOf(const TLevelGrid& level, TCell value) {
    int count = 0;
    for (const auto& column : level.Columns()) {
        count += static_cast<int>(std::count(column.begin(), column.end(), value));
    }
    return count;
}

// The viewport as the screen shows it now, with the pointer's picture drawn at `pos` as the
// display would draw it over the window.
QImage ViewWithPointer(TBrineholdEditor& editor, const QPoint& pos) {
    QImage view = View(editor)->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QCursor pointer = View(editor)->cursor();
    QPainter painter(&view);
    if (pointer.shape() == Qt::BitmapCursor) {
        painter.drawPixmap(pos - pointer.hotSpot(), pointer.pixmap());
    } else {
        // The system's own shapes have no picture here; a cross marks where they point.
        painter.setPen(QPen(Qt::red, 1));
        painter.drawLine(pos - QPoint(8, 0), pos + QPoint(8, 0));
        painter.drawLine(pos - QPoint(0, 8), pos + QPoint(0, 8));
    }
    return view;
}

}  // namespace

class ToolsTest : public QObject {
    Q_OBJECT
  private slots:
    void init() { editor = StartEditor(); }
    void cleanup() { editor.reset(); }

    void theToolBarHoldsEveryToolWithItsIconTipAndShortcut() {
        const QList<QAction*> tools = editor->tbTools->actions();
        QCOMPARE(tools, (QList<QAction*>{editor->miSelectTool, editor->miBrush, editor->miRectangle,
                                         editor->miFill, editor->miEraser, editor->miStamp}));
        const char* letters[] = {"S", "B", "R", "F", "E", "T"};
        for (int i = 0; i < tools.size(); ++i) {
            QAction* tool = tools[i];
            QVERIFY(!tool->icon().isNull());
            QCOMPARE(tool->shortcut(), QKeySequence(QString::fromLatin1(letters[i])));
            QCOMPARE(tool->shortcutContext(), Qt::WidgetShortcut);
            QVERIFY2(tool->toolTip().contains(QStringLiteral("(%1)").arg(letters[i])),
                     qPrintable(tool->toolTip()));
            // Not in the tab order: Tab goes from the grid to the palette as before.
            QCOMPARE(editor->tbTools->widgetForAction(tool)->focusPolicy(), Qt::NoFocus);
        }
        QCOMPARE(editor->Tool(), TTool::Select);
        // The tool bar stands above the grid, and the grid keeps its designed area.
        QVERIFY(editor->tbTools->geometry().bottom() < editor->centralWidget()->geometry().top());
        QCOMPARE(editor->dgLevel->size(), QSize(631, 436));
        KeepTestPicture(editor->grab().toImage(), QStringLiteral("window-with-tools"));
        // A click on a tool button chooses it.
        QTest::mouseClick(editor->tbTools->widgetForAction(editor->miFill), Qt::LeftButton);
        QCOMPARE(editor->Tool(), TTool::Fill);
        QVERIFY(editor->miFill->isChecked());
        QVERIFY(!editor->miSelectTool->isChecked());
    }

    // The tools' letters choose them wherever the focus is in the window but in a text field: in
    // the grid, the palette, the tile grid and the choosers; the palette keeps its type-ahead for
    // the other letters.
    void theLettersChooseToolsWhereverTheFocusIsButInTextFields() {
        const struct {
            Qt::Key key;
            TTool tool;
        } letters[] = {{Qt::Key_B, TTool::Brush}, {Qt::Key_R, TTool::Rectangle},
                       {Qt::Key_F, TTool::Fill},  {Qt::Key_E, TTool::Eraser},
                       {Qt::Key_T, TTool::Stamp}, {Qt::Key_S, TTool::Select}};
        for (const auto& letter : letters) {
            ChooseTool(*editor, letter.key);
            QCOMPARE(editor->Tool(), letter.tool);
        }
        // In the title the letters are text.
        editor->leTitle->setFocus();
        Type(*editor, "bref");
        QCOMPARE(editor->leTitle->text(), QStringLiteral("bref"));
        QCOMPARE(editor->Tool(), TTool::Select);
        // In the palette they choose tools and leave the chosen tile alone; other letters find
        // entries by their first letter.
        editor->lbTiles->setFocus();
        editor->lbTiles->SetItemIndex(WoodenCrate);
        Press(*editor, Qt::Key_B);
        QCOMPARE(editor->Tool(), TTool::Brush);
        QCOMPARE(editor->lbTiles->ItemIndex(), WoodenCrate);
        Press(*editor, Qt::Key_D);
        QCOMPARE(editor->lbTiles->currentItem()->text(), QStringLiteral("Dynamite Crate"));
        Press(*editor, Qt::Key_E);
        QCOMPARE(editor->Tool(), TTool::Eraser);
        QCOMPARE(editor->lbTiles->currentItem()->text(), QStringLiteral("Dynamite Crate"));
        // In the tile grid and in a chooser too.
        editor->miTiles->trigger();
        editor->igTiles->setFocus();
        QTRY_VERIFY(editor->igTiles->hasFocus());
        Press(*editor, Qt::Key_T);
        QCOMPARE(editor->Tool(), TTool::Stamp);
        editor->cbWaterType->setFocus();
        Press(*editor, Qt::Key_S);
        QCOMPARE(editor->Tool(), TTool::Select);
        QCOMPARE(editor->cbWaterType->currentText(), QStringLiteral("Clear"));
        // In a number field a letter is refused, and chooses nothing either.
        editor->seWidth->LineEdit()->setFocus();
        Press(*editor, Qt::Key_F);
        QCOMPARE(editor->Tool(), TTool::Select);
        QCOMPARE(editor->seWidth->Text(), QStringLiteral("40"));
    }

    void eachToolShowsItsOwnPointer() {
        const struct {
            Qt::Key key;
            Qt::CursorShape shape;
        } tools[] = {{Qt::Key_B, Qt::BitmapCursor},
                     {Qt::Key_R, Qt::CrossCursor},
                     {Qt::Key_F, Qt::BitmapCursor},
                     {Qt::Key_E, Qt::BitmapCursor},
                     {Qt::Key_S, Qt::ArrowCursor}};
        QList<QImage> pictures;
        for (const auto& tool : tools) {
            ChooseTool(*editor, tool.key);
            QCOMPARE(View(*editor)->cursor().shape(), tool.shape);
            if (tool.shape == Qt::BitmapCursor) {
                const QImage picture = View(*editor)->cursor().pixmap().toImage();
                QVERIFY(!pictures.contains(picture));  // each its own
                pictures << picture;
            }
        }
        // The middle-button pan shows its hand and then gives the tool's pointer back.
        ChooseTool(*editor, Qt::Key_B);
        const QPoint at = CellCentre(*editor, 3, 3);
        QTest::mousePress(View(*editor), Qt::MiddleButton, {}, at);
        QCOMPARE(View(*editor)->cursor().shape(), Qt::ClosedHandCursor);
        QTest::mouseRelease(View(*editor), Qt::MiddleButton, {}, at);
        QCOMPARE(View(*editor)->cursor().pixmap().toImage(), pictures[0]);
    }

    // The pictures a person looks at: each tool's pointer over the grid and the rectangle's
    // outline, at 25 %, 100 % and 200 % (kept where LODEFORGE_TEST_PICTURES names a folder).
    void pointersAndTheOutlineAtEachZoom() {
        editor->resize(900, 700);
        editor->lbTiles->SetItemIndex(WoodenCrate);
        for (int col = 0; col < 12; ++col) {
            editor->dgLevel->SetSelection({col, col % 4, col, col % 4 + 5});
            editor->lbTilesDblClick();
        }
        editor->dgLevel->SetSelection({0, 0, 0, 0});
        // One sheet of them all: a row per zoom, each tool's pointer over cell (2, 2).
        constexpr int Crop = 160;
        QImage sheet(5 * Crop, 3 * Crop, QImage::Format_RGB32);
        sheet.fill(Qt::darkGray);
        QPainter sheetPainter(&sheet);
        int sheetRow = 0;
        for (const int cellSize : {8, 32, 64}) {
            editor->dgLevel->SetCellSize(cellSize, QPoint(0, 0));
            for (const auto& [key, name] :
                 std::vector<std::pair<Qt::Key, QString>>{{Qt::Key_S, "select"},
                                                          {Qt::Key_B, "brush"},
                                                          {Qt::Key_R, "rectangle"},
                                                          {Qt::Key_F, "fill"},
                                                          {Qt::Key_E, "eraser"}}) {
                ChooseTool(*editor, key);
                const QPoint at = CellCentre(*editor, 2, 2);
                const QImage shown = ViewWithPointer(*editor, at);
                KeepTestPicture(shown, QStringLiteral("pointer-%1-%2px").arg(name).arg(cellSize));
                const int sheetColumn = static_cast<int>(editor->Tool());
                sheetPainter.drawImage(QPoint(sheetColumn * Crop, sheetRow * Crop), shown,
                                       QRect(at - QPoint(Crop / 2, Crop / 2), QSize(Crop, Crop)));
            }
            ++sheetRow;
            ChooseTool(*editor, Qt::Key_R);
            QTest::mousePress(View(*editor), Qt::LeftButton, {}, CellCentre(*editor, 1, 1));
            QTest::mouseMove(View(*editor), CellCentre(*editor, 5, 3));
            QCoreApplication::processEvents();
            const QImage outlined = ViewWithPointer(*editor, CellCentre(*editor, 5, 3));
            KeepTestPicture(outlined, QStringLiteral("rectangle-outline-%1px").arg(cellSize));
            // The outline runs along the rectangle's edge, inside it: dark, light, dark.
            const QRect first = editor->dgLevel->CellRect(1, 1);
            const int band = cellSize >= 32 ? 2 : 1;
            const QPoint top = first.topLeft() + QPoint(first.width() / 2, 0);
            QCOMPARE(outlined.pixelColor(top), QColor(Qt::black));
            QCOMPARE(outlined.pixelColor(top + QPoint(0, band)), QColor(Qt::white));
            QCOMPARE(outlined.pixelColor(top + QPoint(0, 2 * band)), QColor(Qt::black));
            QCOMPARE(editor->dgLevel->DraggedRectangle(), (TGridRect{1, 1, 5, 3}));
            // Changing the tool mid-drag drops the rectangle: nothing is filled, no outline left.
            editor->SetTool(TTool::Select);
            QTest::mouseRelease(View(*editor), Qt::LeftButton, {}, CellCentre(*editor, 5, 3));
            QCOMPARE(editor->dgLevel->DraggedRectangle(), std::nullopt);
            QVERIFY(ShowsCell(ScreenCell(*editor, 2, 1), ExpectedCell(*editor, -1, false, cellSize),
                              cellSize));
            QCOMPARE(CountOf(editor->Level(), WoodenCrate), 12 * 6);
        }
        sheetPainter.end();
        KeepTestPicture(sheet, QStringLiteral("pointers"));
    }

    void theBrushPaintsEveryCellItCrossesAndUndoTakesBackTheStroke() {
        SelectCells(*editor, 0, 0, 0, 0);
        DoubleClickTile(*editor, SteelCrate);  // a change before the stroke
        editor->lbTiles->SetItemIndex(WoodenCrate);
        ChooseTool(*editor, Qt::Key_B);
        // One move far across the grid: the cells between are painted too.
        Drag(*editor, {{1, 1}, {9, 4}, {9, 8}});
        std::vector<QPoint> line;
        ForEachCellOnLine(1, 1, 9, 4, [&](int col, int row) { line.emplace_back(col, row); });
        for (int row = 5; row <= 8; ++row) {
            line.emplace_back(9, row);
        }
        QCOMPARE(line.size(), std::size_t{13});
        for (const QPoint& cell : line) {
            QCOMPARE(editor->Level()[cell.x()][cell.y()], TCell{WoodenCrate});
        }
        QCOMPARE(CountOf(editor->Level(), WoodenCrate), static_cast<int>(line.size()));
        // On the screen at once; the selection did not move.
        QCOMPARE(ScreenCell(*editor, 5, 3), ExpectedCell(*editor, WoodenCrate, false));
        QCOMPARE(editor->dgLevel->Selection(), (TGridRect{0, 0, 0, 0}));
        Press(*editor, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(CountOf(editor->Level(), WoodenCrate), 0);
        QCOMPARE(editor->Level()[0][0], TCell{SteelCrate});
        QCOMPARE(ScreenCell(*editor, 5, 3), ExpectedCell(*editor, -1, false));
        // The Eraser empties what it crosses, as one change too.
        Press(*editor, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        ChooseTool(*editor, Qt::Key_E);
        Drag(*editor, {{0, 0}, {3, 2}});
        QCOMPARE(editor->Level()[0][0], EmptyCell);
        QCOMPARE(editor->Level()[2][1], EmptyCell);
        QCOMPARE(CountOf(editor->Level(), WoodenCrate), static_cast<int>(line.size()) - 3);
        Press(*editor, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(editor->Level()[0][0], TCell{SteelCrate});
        QCOMPARE(CountOf(editor->Level(), WoodenCrate), static_cast<int>(line.size()));
    }

    void aStrokePastTheEdgeScrollsTheViewAndLeavesNoGap() {
        editor->lbTiles->SetItemIndex(WoodenCrate);
        ChooseTool(*editor, Qt::Key_B);
        QWidget* view = View(*editor);
        QTest::mousePress(view, Qt::LeftButton, {}, CellCentre(*editor, 2, 5));
        QTest::mouseMove(view, QPoint(CellCentre(*editor, 2, 5).x(), view->height() + 40));
        QTRY_VERIFY(editor->dgLevel->TopRow() > 10);
        QVERIFY(editor->dgLevel->AutoScrolling());
        QTest::mouseRelease(view, Qt::LeftButton, {},
                            QPoint(CellCentre(*editor, 2, 5).x(), view->height() + 40));
        QVERIFY(!editor->dgLevel->AutoScrolling());
        // Every cell from the pressed one down to the last one reached, and no other.
        int last = 5;
        while (last + 1 < 40 && editor->Level()[2][last + 1] == WoodenCrate) {
            ++last;
        }
        QVERIFY(last > 20);
        QCOMPARE(CountOf(editor->Level(), WoodenCrate), last - 5 + 1);
        QCOMPARE(editor->Level()[2][4], EmptyCell);
        Press(*editor, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(editor->Level(), TLevelGrid(40, 40));
    }

    void theRectangleFillsOnReleaseAsOneChange() {
        editor->lbTiles->SetItemIndex(WoodenCrate);
        ChooseTool(*editor, Qt::Key_R);
        QTest::mousePress(View(*editor), Qt::LeftButton, {}, CellCentre(*editor, 6, 5));
        QTest::mouseMove(View(*editor), CellCentre(*editor, 3, 8));
        QTest::mouseMove(View(*editor), CellCentre(*editor, 2, 7));
        QCOMPARE(editor->dgLevel->DraggedRectangle(), (TGridRect{2, 5, 6, 7}));
        QCOMPARE(editor->Level(), TLevelGrid(40, 40));  // nothing yet
        QVERIFY(!editor->miRedo->isEnabled());
        QTest::mouseRelease(View(*editor), Qt::LeftButton, {}, CellCentre(*editor, 2, 7));
        QCOMPARE(CountOf(editor->Level(), WoodenCrate), 15);
        QCOMPARE(editor->Level()[2][5], TCell{WoodenCrate});
        QCOMPARE(editor->Level()[6][7], TCell{WoodenCrate});
        QCoreApplication::processEvents();
        // No outline is left on the screen.
        QCOMPARE(ScreenCell(*editor, 2, 5), ExpectedCell(*editor, WoodenCrate, false));
        QCOMPARE(ScreenCell(*editor, 6, 7), ExpectedCell(*editor, WoodenCrate, false));
        Press(*editor, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(editor->Level(), TLevelGrid(40, 40));
    }

    void fillStaysInsideTheRegionAndNeverTouchesHiddenCells() {
        // A wall of steel across column 10, and a crate in column 35 that narrowing hides.
        editor->dgLevel->SetSelection({10, 0, 10, 39});
        editor->lbTiles->SetItemIndex(SteelCrate);
        editor->lbTilesDblClick();
        editor->dgLevel->SetSelection({35, 3, 35, 3});
        editor->lbTiles->SetItemIndex(WoodenCrate);
        editor->lbTilesDblClick();
        editor->seWidth->SetValue(30);
        editor->seHeight->SetValue(20);
        // Empty hidden cells below row 20 stay empty too.
        editor->lbTiles->SetItemIndex(tile::Treasure);
        ChooseTool(*editor, Qt::Key_F);
        QTest::mouseClick(View(*editor), Qt::LeftButton, {}, CellCentre(*editor, 15, 4));
        for (int col = 0; col < 40; ++col) {
            for (int row = 0; row < 40; ++row) {
                TCell expected = EmptyCell;
                if (col == 10) {
                    expected = SteelCrate;
                } else if (col == 35 && row == 3) {
                    expected = WoodenCrate;
                } else if (col > 10 && col < 30 && row < 20) {
                    expected = tile::Treasure;
                }
                QVERIFY2(editor->Level()[col][row] == expected,
                         qPrintable(QStringLiteral("cell %1, %2").arg(col).arg(row)));
            }
        }
        QCOMPARE(ScreenCell(*editor, 12, 2), ExpectedCell(*editor, tile::Treasure, false));
        QCOMPARE(ScreenCell(*editor, 5, 2), ExpectedCell(*editor, -1, false));
        Press(*editor, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(CountOf(editor->Level(), tile::Treasure), 0);
        // A double-click fills once: the second click changes nothing and keeps the undo.
        QTest::mouseDClick(View(*editor), Qt::LeftButton, {}, CellCentre(*editor, 2, 2));
        QCOMPARE(CountOf(editor->Level(), tile::Treasure), 10 * 20);
        Press(*editor, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(CountOf(editor->Level(), tile::Treasure), 0);
    }

    void aSingleInstanceTileLandsInOneCellWhateverTheTool() {
        editor->seWidth->SetValue(50);
        editor->dgLevel->SetSelection({45, 30, 45, 30});
        editor->lbTiles->SetItemIndex(HeartCrate);
        editor->lbTilesDblClick();
        editor->seWidth->SetValue(40);  // the copy in column 45 is hidden now
        const auto onlyAt = [&](int col, int row) {
            return CountOf(editor->Level(), HeartCrate) == 1 &&
                   editor->Level()[col][row] == HeartCrate;
        };
        ChooseTool(*editor, Qt::Key_B);
        Drag(*editor, {{1, 1}, {4, 1}, {4, 3}});
        QVERIFY(onlyAt(4, 3));  // the stroke's last cell
        QCOMPARE(ScreenCell(*editor, 1, 1), ExpectedCell(*editor, -1, false));
        QCOMPARE(ScreenCell(*editor, 4, 3), ExpectedCell(*editor, HeartCrate, false));
        Press(*editor, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(onlyAt(45, 30));  // the hidden copy is back
        ChooseTool(*editor, Qt::Key_R);
        Drag(*editor, {{7, 6}, {3, 2}});
        QVERIFY(onlyAt(3, 2));  // the rectangle's top-left cell
        ChooseTool(*editor, Qt::Key_F);
        QTest::mouseClick(View(*editor), Qt::LeftButton, {}, CellCentre(*editor, 8, 9));
        QVERIFY(onlyAt(8, 9));  // the clicked cell
    }

    void withNoTileChosenThePaintingToolsSayToPickOne() {
        SelectCells(*editor, 0, 0, 0, 0);
        DoubleClickTile(*editor, WoodenCrate);
        Press(*editor, Qt::Key_Z, Qt::ControlModifier);  // Redo available
        editor->lbTiles->SetItemIndex(-1);
        for (const Qt::Key tool : {Qt::Key_B, Qt::Key_R, Qt::Key_F}) {
            editor->ShowNotice(QString());
            ChooseTool(*editor, tool);
            Drag(*editor, {{2, 2}, {5, 5}});
            QCOMPARE(editor->Level(), TLevelGrid(40, 40));
            QVERIFY(editor->miRedo->isEnabled());
            QVERIFY2(editor->stNotice->text().contains(QStringLiteral("pick one in the palette")),
                     qPrintable(editor->stNotice->text()));
        }
        // The eraser needs no tile.
        Press(*editor, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        ChooseTool(*editor, Qt::Key_E);
        Drag(*editor, {{0, 0}});
        QCOMPARE(editor->Level(), TLevelGrid(40, 40));
        QVERIFY(editor->miUndo->isEnabled());
    }

    // The status bar of the window as designed shows each notice whole, beside a saved map's
    // name: a notice cut at the window's edge loses the part that says what to do.
    void theNoticeIsShownWholeInTheDesignedWindow() {
        const QTemporaryDir folder;
        editor->SaveMap(folder.filePath(QStringLiteral("a-cave-with-a-rather-long-name.txt")));
        editor->lbTiles->SetItemIndex(-1);
        const auto shownWhole = [&] {
            QLabel* notice = editor->stNotice;
            const QString text = notice->text();
            const QRect inBar(notice->mapTo(editor->sbStatus, QPoint()), notice->size());
            const int needed = notice->fontMetrics().horizontalAdvance(text);
            const bool whole = !text.isEmpty() && notice->isVisible() &&
                               notice->contentsRect().width() >= needed &&
                               editor->sbStatus->rect().contains(inBar);
            if (!whole) {
                qWarning() << text << "needs" << needed << "has" << notice->contentsRect().width()
                           << "at" << inBar << "in" << editor->sbStatus->rect();
            }
            return whole;
        };
        for (const Qt::Key tool : {Qt::Key_B, Qt::Key_R, Qt::Key_F}) {
            ChooseTool(*editor, tool);
            Drag(*editor, {{2, 2}, {5, 5}});
            QCoreApplication::processEvents();
            QVERIFY(shownWhole());
        }
        QTest::mouseClick(View(*editor), Qt::RightButton, {}, CellCentre(*editor, 17, 12));
        QCoreApplication::processEvents();
        QVERIFY(shownWhole());
        // The longest refusal of a size typed into the properties.
        editor->ShowNotice(
            QStringLiteral("Height 65,535 refused: the level can hold at most 16,777,216 cells"));
        QCoreApplication::processEvents();
        QVERIFY(shownWhole());
        // A notice longer than the fields leave is cut at its end, never laid over them: they
        // stay where the designed window has them, each showing its text.
        editor->ShowNotice(
            QStringLiteral("20 unsaved levels can be recovered: File > Recover "
                           "Unsaved Work, and a little more to say besides"));
        QCoreApplication::processEvents();
        const QRect notice(editor->stNotice->mapTo(editor->sbStatus, QPoint()),
                           editor->stNotice->size());
        for (const QLabel* field : {editor->stPointerCell, editor->stSelection, editor->stZoom}) {
            const QRect at(field->mapTo(editor->sbStatus, QPoint()), field->size());
            QVERIFY2(!notice.intersects(at), qPrintable(field->text()));
            QVERIFY(at.width() >= field->fontMetrics().horizontalAdvance(field->text()));
        }
        // A short notice gives the file name its room back.
        editor->ShowNotice(QString());
        QCoreApplication::processEvents();
        QCOMPARE(editor->stFileName->text(), QStringLiteral("a-cave-with-a-rather-long-name.txt"));
    }

    void aRightClickPicksTheTileUnderThePointerInAnyTool() {
        SelectCells(*editor, 4, 4, 4, 4);
        DoubleClickTile(*editor, SteelCrate);
        editor->lbTiles->SetItemIndex(WoodenCrate);
        for (const Qt::Key tool : {Qt::Key_S, Qt::Key_B, Qt::Key_R, Qt::Key_F, Qt::Key_E}) {
            ChooseTool(*editor, tool);
            editor->lbTiles->SetItemIndex(WoodenCrate);
            const TGridRect selection = editor->dgLevel->Selection();
            QTest::mouseClick(View(*editor), Qt::RightButton, {}, CellCentre(*editor, 4, 4));
            QCOMPARE(editor->lbTiles->ItemIndex(), SteelCrate);
            QCOMPARE(editor->dgLevel->Selection(), selection);
            QCOMPARE(editor->Level()[4][4], TCell{SteelCrate});
            // An empty cell has no tile: the palette keeps its choice and the status bar says so.
            QTest::mouseClick(View(*editor), Qt::RightButton, {}, CellCentre(*editor, 7, 2));
            QCOMPARE(editor->lbTiles->ItemIndex(), SteelCrate);
            QCOMPARE(editor->stNotice->text(),
                     QStringLiteral("Column 7, Row 2 is empty: no tile to pick"));
        }
    }

    void enterAndSpaceInTheGridPlaceAsTheDoubleClickDoes() {
        editor->lbTiles->SetItemIndex(WoodenCrate);
        const struct {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
        } keys[] = {{Qt::Key_Return, {}}, {Qt::Key_Enter, Qt::KeypadModifier}, {Qt::Key_Space, {}}};
        int column = 0;
        for (const auto& key : keys) {
            SelectCells(*editor, column, 0, column + 1, 1);
            Press(*editor, key.key, key.modifiers);
            QCOMPARE(editor->Level()[column][0], TCell{WoodenCrate});
            QCOMPARE(editor->Level()[column + 1][1], TCell{WoodenCrate});
            QCOMPARE(editor->UndoLevel()[column][0], EmptyCell);  // its own snapshot
            QCOMPARE(QApplication::focusWidget(), editor->dgLevel);
            column += 2;
        }
        // A held key places once, on its first press: the auto-repeated ones do nothing.
        SelectCells(*editor, 10, 10, 10, 10);
        QTest::sendKeyEvent(QTest::Press, editor->dgLevel, Qt::Key_Space, QString(), {});
        editor->lbTiles->SetItemIndex(SteelCrate);
        for (int i = 0; i < 3; ++i) {
            QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, {}, QStringLiteral(" "), true);
            QApplication::sendEvent(editor->dgLevel, &repeat);
        }
        QTest::sendKeyEvent(QTest::Release, editor->dgLevel, Qt::Key_Space, QString(), {});
        QCOMPARE(editor->Level()[10][10], TCell{WoodenCrate});
        // A single-instance tile from the grid: the grid keeps the focus.
        editor->lbTiles->SetItemIndex(HeartCrate);
        Press(*editor, Qt::Key_Return);
        QCOMPARE(editor->Level()[10][10], TCell{HeartCrate});
        QCOMPARE(QApplication::focusWidget(), editor->dgLevel);
        // With Ctrl held it is no placing key.
        editor->lbTiles->SetItemIndex(SteelCrate);
        Press(*editor, Qt::Key_Space, Qt::ControlModifier);
        QCOMPARE(editor->Level()[10][10], TCell{HeartCrate});
    }

    void selectAllSelectsTheWholeLevelFromAnywhere() {
        editor->seWidth->SetValue(60);
        editor->seHeight->SetValue(25);
        editor->dgLevel->setFocus();
        Press(*editor, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(editor->dgLevel->Selection(), (TGridRect{0, 0, 59, 24}));
        SelectCells(*editor, 1, 1, 1, 1);
        // From the title: the level's cells, not the title's text.
        editor->leTitle->setFocus();
        Type(*editor, "Cave");
        Press(*editor, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(editor->dgLevel->Selection(), (TGridRect{0, 0, 59, 24}));
        QCOMPARE(editor->leTitle->selectedText(), QString());
        QCOMPARE(editor->leTitle->text(), QStringLiteral("Cave"));
        // And it is what a placement then fills.
        editor->lbTiles->SetItemIndex(WoodenCrate);
        editor->lbTilesDblClick();
        QCOMPARE(CountOf(editor->Level(), WoodenCrate), 60 * 25);
    }

  private:
    std::unique_ptr<TBrineholdEditor> editor;
};

LODEFORGE_WINDOW_TEST_MAIN(ToolsTest)
#include "test_tools.moc"
