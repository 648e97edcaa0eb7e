// A designer's tools at hand, through the real window: every tile in a grid of pictures one
// click away, the tools' letters from wherever the focus is, panels that dock beside the grid,
// and the Stamp with its block under the pointer. Ends with a small level built with them and
// checked cell by cell in the map file saved.
#include <QAccessible>
#include <QDockWidget>
#include <QMenuBar>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <vector>

#include "EditorTestSupport.h"
#include "TestPictures.h"
#include "document/Palette.h"
#include "mapformat/MapFile.h"
#include "ui/TileCountsWindow.h"
#include "widgets/ImageGrid.h"
#include "widgets/ImageListBox.h"

using namespace lodeforge;
using namespace lodeforge::testkit;

namespace {

constexpr int Ladder = PositionOfTile("Ladder");

QRect InWindow(const TBrineholdEditor& editor, const QWidget* widget) {
    return {widget->mapTo(&editor, QPoint(0, 0)), widget->size()};
}

QPoint TileCentre(const TBrineholdEditor& editor, int position) {
    return editor.igTiles->visualItemRect(editor.igTiles->item(position)).center();
}

void ClickTile(TBrineholdEditor& editor, int position) {
    QTest::mouseClick(editor.igTiles->viewport(), Qt::LeftButton, {}, TileCentre(editor, position));
}

void Drag(TBrineholdEditor& editor, const std::vector<QPoint>& cells) {
    QWidget* view = editor.dgLevel->viewport();
    QTest::mousePress(view, Qt::LeftButton, {}, CellCentre(editor, cells[0].x(), cells[0].y()));
    for (std::size_t i = 1; i < cells.size(); ++i) {
        QTest::mouseMove(view, CellCentre(editor, cells[i].x(), cells[i].y()));
    }
    QTest::mouseRelease(view, Qt::LeftButton, {},
                        CellCentre(editor, cells.back().x(), cells.back().y()));
}

// Every pixel the panels cover lies beside or below the grid: never over the menus, the tool
// bar, the palette or the properties.
QString CoveredByDocks(const TBrineholdEditor& editor, const std::vector<QDockWidget*>& docks) {
    const std::vector<std::pair<const char*, QRect>> kept{
        {"the menus", InWindow(editor, editor.menuBar())},
        {"the tool bar", InWindow(editor, editor.tbTools)},
        {"the palette", InWindow(editor, editor.Panel1)},
        {"the properties", InWindow(editor, editor.Panel2)}};
    for (const QDockWidget* dock : docks) {
        for (const auto& [name, rect] : kept) {
            if (InWindow(editor, dock).intersects(rect)) {
                return QStringLiteral("%1 covers %2").arg(dock->windowTitle(), name);
            }
        }
    }
    return {};
}

}  // namespace

class DesignerToolsTest : public QObject {
    Q_OBJECT
  private slots:
    void init() { editor = StartEditor(); }
    void cleanup() { editor.reset(); }

    // View > Tiles: every tile at once beside the grid, at the window's designed size, without a
    // scroll bar; a click chooses the tile and the palette follows, and the other way round; a
    // double-click places it as the palette's does; the names are tool tips and what assistive
    // tools read. Closed, the window is as designed again.
    void theTileGridShowsEveryTileAndChoosesWithThePalette() {
        QVERIFY(editor->frmTiles == nullptr);
        editor->miTiles->trigger();
        QVERIFY(editor->miTiles->isChecked());
        QTRY_VERIFY(editor->frmTiles->isVisible());
        QCoreApplication::processEvents();
        QVERIFY(!editor->frmTiles->isFloating());
        TImageGrid* tiles = editor->igTiles;
        QCOMPARE(tiles->count(), PaletteSize);
        QVERIFY(!tiles->verticalScrollBar()->isVisible());
        for (int position = 0; position < PaletteSize; ++position) {
            QVERIFY2(
                tiles->viewport()->rect().contains(tiles->visualItemRect(tiles->item(position))),
                qPrintable(QString::number(position)));
        }
        const QString name = QString::fromUtf8(Palette[Ladder].Text.data(),
                                               static_cast<qsizetype>(Palette[Ladder].Text.size()));
        QCOMPARE(tiles->item(Ladder)->toolTip(), name);
        QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(tiles);
        QCOMPARE(grid->text(QAccessible::Name), QStringLiteral("Tiles"));
        QCOMPARE(grid->child(Ladder)->text(QAccessible::Name), name);
        QCOMPARE(CoveredByDocks(*editor, {editor->frmTiles}), QString());
        KeepTestPicture(editor->grab().toImage(), QStringLiteral("tiles-dock"));

        ClickTile(*editor, Ladder);
        QCOMPARE(editor->lbTiles->ItemIndex(), Ladder);
        QListWidgetItem* boulder = editor->lbTiles->item(tile::WoodenCrate);
        editor->lbTiles->scrollToItem(boulder);
        QTest::mouseClick(editor->lbTiles->viewport(), Qt::LeftButton, {},
                          editor->lbTiles->visualItemRect(boulder).center());
        QCOMPARE(tiles->ItemIndex(), tile::WoodenCrate);
        // A double-click places, as the palette's: a fill takes the focus to the grid.
        SelectCells(*editor, 1, 1, 2, 2);
        QTest::mouseDClick(tiles->viewport(), Qt::LeftButton, {}, TileCentre(*editor, Ladder));
        QCOMPARE(editor->lbTiles->ItemIndex(), Ladder);
        for (int column = 1; column <= 2; ++column) {
            for (int row = 1; row <= 2; ++row) {
                QCOMPARE(editor->Level()[column][row], TCell{Ladder});
            }
        }
        QVERIFY(editor->dgLevel->hasFocus());

        editor->frmTiles->close();
        QVERIFY(!editor->miTiles->isChecked());
        QCoreApplication::processEvents();
        QCOMPARE(editor->dgLevel->size(), QSize(631, 436));
    }

    // The Overview, the Tile Counts and the Tiles dock beside or below the grid, never over the
    // menus, the tool bar, the palette or the properties; they float and close; with none shown
    // the grid has its designed size.
    void thePanelsDockBesideTheGrid() {
        editor->miOverview->trigger();
        editor->miTileCounts->trigger();
        editor->miTiles->trigger();
        const std::vector<QDockWidget*> docks{editor->frmOverview, editor->frmTileCounts,
                                              editor->frmTiles};
        for (QDockWidget* dock : docks) {
            QTRY_VERIFY(dock->isVisible());
            QVERIFY(dock->features().testFlag(QDockWidget::DockWidgetFloatable));
            QVERIFY(dock->features().testFlag(QDockWidget::DockWidgetClosable));
        }
        QCoreApplication::processEvents();
        QCOMPARE(CoveredByDocks(*editor, docks), QString());
        KeepTestPicture(editor->grab().toImage(), QStringLiteral("all-docks"));
        editor->frmTileCounts->setFloating(true);
        QVERIFY(QTest::qWaitForWindowExposed(editor->frmTileCounts));
        QVERIFY(editor->frmTileCounts->isWindow());
        for (QDockWidget* dock : docks) {
            dock->close();
        }
        QVERIFY(!editor->miOverview->isChecked());
        QVERIFY(!editor->miTileCounts->isChecked());
        QVERIFY(!editor->miTiles->isChecked());
        QCoreApplication::processEvents();
        QCOMPARE(editor->dgLevel->size(), QSize(631, 436));
    }

    // Chosen, the Stamp shows the copied block under the pointer before a click, half see-through
    // over the level; the click stamps it there.
    void theStampShowsItsBlockUnderThePointer() {
        SelectCells(*editor, 0, 0, 1, 0);
        DoubleClickTile(*editor, tile::WoodenCrate);
        SelectCells(*editor, 0, 1, 0, 1);
        DoubleClickTile(*editor, tile::SteelCrate);
        SelectCells(*editor, 0, 0, 1, 1);
        Press(*editor, Qt::Key_C, Qt::ControlModifier);
        editor->dgLevel->setFocus();
        Press(*editor, Qt::Key_T);
        QCOMPARE(editor->Tool(), TTool::Stamp);
        const QPoint pointer = CellCentre(*editor, 5, 4);
        QTest::mouseMove(editor->windowHandle(),
                         editor->dgLevel->viewport()->mapTo(editor.get(), pointer));
        QCOMPARE(editor->dgLevel->PreviewCells(), std::optional<TGridRect>(TGridRect{5, 4, 6, 5}));
        editor->lbTiles->setFocus();  // no focus frame
        QCoreApplication::processEvents();
        const QImage view = editor->dgLevel->viewport()->grab().toImage();
        KeepTestPicture(view, QStringLiteral("stamp-preview"));
        const QRect shown = editor->dgLevel->CellRect(5, 4);
        const QRgb black = qRgb(0, 0, 0);
        QVERIFY(view.pixel(shown.center()) != black);  // the crate, over black
        QCOMPARE(view.pixel(editor->dgLevel->CellRect(6, 5).center()), black);  // an empty cell
        QCOMPARE(view.pixel(editor->dgLevel->CellRect(8, 8).center()), black);
        QCOMPARE(editor->Level()[5][4], EmptyCell);  // nothing stamped yet
        QTest::mouseClick(editor->dgLevel->viewport(), Qt::LeftButton, {}, pointer);
        QCOMPARE(editor->Level()[5][4], TCell{tile::WoodenCrate});
        QCOMPARE(editor->Level()[6][4], TCell{tile::WoodenCrate});
        QCOMPARE(editor->Level()[5][5], TCell{tile::SteelCrate});
        // Another tool: no block under the pointer.
        Press(*editor, Qt::Key_S);
        QCOMPARE(editor->dgLevel->PreviewCells(), std::nullopt);
    }

    // A small level built as a designer would: tiles chosen in the tile grid, the tools chosen by
    // their letters from the palette and the tile grid, a platform with its ladder stamped along
    // the way; the saved map holds exactly the cells expected.
    void aSmallLevelBuiltWithTheTileGridTheLettersAndTheStamp() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = folder.filePath(QStringLiteral("built.txt"));
        editor->RunFileDialog = [&](QFileDialog&) -> std::optional<QString> { return path; };
        editor->miTiles->trigger();
        QTRY_VERIFY(editor->frmTiles->isVisible());
        QCoreApplication::processEvents();
        // At 50 % the cells worked on stay in view beside the tile grid.
        Press(*editor, Qt::Key_Minus, Qt::ControlModifier);
        Press(*editor, Qt::Key_Minus, Qt::ControlModifier);
        QCOMPARE(editor->dgLevel->CellSize(), 16);
        QVERIFY(editor->dgLevel->CellsInView().Right >= 18);

        std::vector<std::vector<TCell>> expected(40, std::vector<TCell>(40, EmptyCell));
        // A ladder up column 3, rows 2 to 5: the tile from the tile grid, the Brush by its letter
        // pressed in the palette.
        ClickTile(*editor, Ladder);
        editor->lbTiles->setFocus();
        Press(*editor, Qt::Key_B);
        QCOMPARE(editor->Tool(), TTool::Brush);
        Drag(*editor, {{3, 2}, {3, 3}, {3, 4}, {3, 5}});
        for (int row = 2; row <= 5; ++row) {
            expected[3][row] = Ladder;
        }
        // A platform along row 6, columns 1 to 5, with the Rectangle chosen in the tile grid.
        ClickTile(*editor, tile::PlatformMiddle);
        editor->igTiles->setFocus();
        Press(*editor, Qt::Key_R);
        QCOMPARE(editor->Tool(), TTool::Rectangle);
        Drag(*editor, {{1, 6}, {5, 6}});
        for (int column = 1; column <= 5; ++column) {
            expected[column][6] = tile::PlatformMiddle;
        }
        // The structure copied (columns 1 to 5, rows 2 to 6), then stamped along row 10 from
        // column 8: a copy every 5 columns, none over another.
        editor->lbTiles->setFocus();
        Press(*editor, Qt::Key_S);
        SelectCells(*editor, 1, 2, 5, 6);
        Press(*editor, Qt::Key_C, Qt::ControlModifier);
        editor->igTiles->setFocus();
        Press(*editor, Qt::Key_T);
        QCOMPARE(editor->Tool(), TTool::Stamp);
        std::vector<QPoint> stroke;
        for (int column = 8; column <= 18; ++column) {
            stroke.push_back({column, 10});
        }
        Drag(*editor, stroke);
        for (const int left : {8, 13, 18}) {
            for (int column = 0; column < 5; ++column) {
                for (int row = 0; row < 5; ++row) {
                    expected[left + column][10 + row] = expected[1 + column][2 + row];
                }
            }
        }
        QCOMPARE(QString::fromStdString(editor->History().Newest(0).What),
                 QStringLiteral("Stamp: 5 x 5 block, 27 cells from Column 8, Row 10"));
        // The first ladder's top cell erased, the Eraser chosen from the palette.
        editor->lbTiles->setFocus();
        Press(*editor, Qt::Key_E);
        QCOMPARE(editor->Tool(), TTool::Eraser);
        Drag(*editor, {{3, 2}});
        expected[3][2] = EmptyCell;

        Press(*editor, Qt::Key_S, Qt::ControlModifier);
        const TMapFile map = ReadMapFile(ReadAll(path).toStdString(), "built.txt");
        const TLevelGrid saved = LoadedLevel(map);
        QCOMPARE(saved.ColumnCount(), 40);
        for (int column = 0; column < 40; ++column) {
            for (int row = 0; row < 40; ++row) {
                QVERIFY2(
                    saved[column][row] ==
                        expected[static_cast<std::size_t>(column)][static_cast<std::size_t>(row)],
                    qPrintable(QStringLiteral("cell %1, %2").arg(column).arg(row)));
            }
        }
    }

  private:
    std::unique_ptr<TBrineholdEditor> editor;
};

LODEFORGE_WINDOW_TEST_MAIN(DesignerToolsTest)
#include "test_designer_tools.moc"
