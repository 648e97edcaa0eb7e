// Edit > Replace Tile..., Edit > History..., View > Tile Counts and the status bar's notice,
// driven through the menus and the dialogs' own widgets.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTimer>
#include <QTreeWidget>
#include <functional>

#include "EditorTestSupport.h"
#include "TestPictures.h"
#include "document/Palette.h"
#include "ui/HistoryDialog.h"
#include "ui/ReplaceTileDialog.h"
#include "ui/TileCountsWindow.h"
#include "widgets/ElidedLabel.h"
#include "widgets/ImageListBox.h"
#include "widgets/LabeledEdit.h"
#include "widgets/SpinEdit.h"

using namespace lodeforge;
using namespace lodeforge::testkit;

namespace {

// Runs `open` (which shows a modal dialog of type T) and `drive` on the dialog while it is
// shown; a dialog `drive` leaves open is cancelled.
// The dialog is looked for until it shows (a key's way to the menu command can take a while).
template <typename T>
void WithDialog(const std::function<void()>& open, const std::function<void(T&)>& drive) {
    bool ran = false;
    int tries = 0;
    std::function<void()> look = [&] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (dialog == nullptr && ++tries < 500) {
            QTimer::singleShot(10, look);
            return;
        }
        QVERIFY(dialog != nullptr);
        dialog->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(dialog));
        ran = true;
        drive(*dialog);
        if (dialog->isVisible()) {
            dialog->reject();
        }
    };
    QTimer::singleShot(10, look);
    ExpectNoError(open);
    QVERIFY(ran);
}

int Count(const TLevelGrid& level, int position) {
    int count = 0;
    for (const auto& column : level.Columns()) {
        count += static_cast<int>(std::count(column.begin(), column.end(), TCell(position)));
    }
    return count;
}

}  // namespace

class HistoryTest : public QObject {
    Q_OBJECT
  private slots:
    void init() { editor = StartEditor(); }
    void cleanup() { editor.reset(); }

    // Ctrl+H from the title field opens the dialog on the selection's top-left tile and the
    // palette's chosen one; the replacement is one change, undone by one Undo.
    void replaceTileInTheSelectionIsOneChange() {
        SelectCells(*editor, 0, 0, 4, 3);
        DoubleClickTile(*editor, tile::WoodenCrate);
        SelectCells(*editor, 2, 2, 2, 2);
        DoubleClickTile(*editor, tile::SteelCrate);
        const TLevelGrid before = editor->Level();
        SelectCells(*editor, 1, 1, 3, 2);
        QListWidgetItem* treasure = editor->lbTiles->item(tile::Treasure);
        editor->lbTiles->scrollToItem(treasure);
        QTest::mouseClick(editor->lbTiles->viewport(), Qt::LeftButton, {},
                          editor->lbTiles->visualItemRect(treasure).center());
        editor->leTitle->setFocus();
        WithDialog<TfrmReplaceTile>(
            [&] { Press(*editor, Qt::Key_H, Qt::ControlModifier); },
            [&](TfrmReplaceTile& dialog) {
                QCOMPARE(dialog.cbFrom->currentText(), QStringLiteral("Wooden Crate"));
                QCOMPARE(dialog.cbTo->currentText(), QStringLiteral("Treasure"));
                QCOMPARE(dialog.cbTo->itemText(0), QStringLiteral("empty"));
                QVERIFY(dialog.rbSelection->isChecked());
                // Wide enough for its caption whole after the program's name.
                QFont titleFont = QApplication::font();
                titleFont.setBold(true);
                QVERIFY(dialog.width() > QFontMetrics(titleFont).horizontalAdvance(QStringLiteral(
                                             "Replace Tile \u2014 Vantrel Lodeforge")));
                KeepTestPicture(dialog.grab().toImage(), QStringLiteral("replace-tile"));
                QTest::mouseClick(dialog.btnReplace, Qt::LeftButton);
            });
        QCOMPARE(editor->leTitle->text(), QString());
        // The selection's wooden crates, not the steel crate among them nor the crates outside.
        for (int column = 0; column <= 4; ++column) {
            for (int row = 0; row <= 3; ++row) {
                const bool inside = column >= 1 && column <= 3 && row >= 1 && row <= 2;
                const TCell expected = column == 2 && row == 2 ? TCell(tile::SteelCrate)
                                       : inside                ? TCell(tile::Treasure)
                                                               : TCell(tile::WoodenCrate);
                QCOMPARE(editor->Level()[column][row], expected);
            }
        }
        QCOMPARE(editor->stNotice->text(), QStringLiteral("Replaced: 5 cells changed"));
        Press(*editor, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(editor->Level(), before);
    }

    // The notice and the history entry give the numbers as the status bar does, grouped in
    // threes, and one cell in the singular.
    void replaceSaysHowManyCellsInGroupsOfThree() {
        editor->seWidth->SetValue(1000);
        editor->seHeight->SetValue(800);
        const auto replaceAll = [&](int from, int to) {
            WithDialog<TfrmReplaceTile>([&] { editor->miReplaceTile->trigger(); },
                                        [&](TfrmReplaceTile& dialog) {
                                            dialog.cbFrom->setCurrentIndex(from + 1);
                                            dialog.cbTo->setCurrentIndex(to + 1);
                                            dialog.rbWholeLevel->setChecked(true);
                                            QTest::mouseClick(dialog.btnReplace, Qt::LeftButton);
                                        });
        };
        replaceAll(-1, tile::Terrain);
        replaceAll(tile::Terrain, tile::SteelCrate);
        QCOMPARE(editor->stNotice->text(), QStringLiteral("Replaced: 800,000 cells changed"));
        QCOMPARE(QString::fromStdString(editor->History().Newest(0).What),
                 QStringLiteral("Replace: Terrain by Steel Crate, 800,000 cells"));
        replaceAll(tile::SteelCrate, tile::HeartCrate);  // lands in the first cell alone
        QCOMPARE(editor->stNotice->text(), QStringLiteral("Replaced: 800,000 cells changed"));
        replaceAll(tile::HeartCrate, tile::GemCrate);
        QCOMPARE(editor->stNotice->text(), QStringLiteral("Replaced: 1 cell changed"));
        QCOMPARE(QString::fromStdString(editor->History().Newest(0).What),
                 QStringLiteral("Replace: Heart Crate by Gem Crate, 1 cell"));
    }

    // In the whole level, a single-instance tile lands in the first match in column order; every
    // other match and every other copy, a hidden one too, is emptied.
    void replaceByASingleInstanceTileKeepsOneCopy() {
        SelectCells(*editor, 3, 0, 5, 2);
        DoubleClickTile(*editor, tile::WoodenCrate);
        SelectCells(*editor, 39, 39, 39, 39);
        DoubleClickTile(*editor, tile::HeartCrate);
        editor->seHeight->SetValue(30);  // the heart crate at row 39 is hidden now
        WithDialog<TfrmReplaceTile>([&] { editor->miReplaceTile->trigger(); },
                                    [&](TfrmReplaceTile& dialog) {
                                        QVERIFY(dialog.rbWholeLevel->isChecked());
                                        dialog.cbFrom->setCurrentIndex(tile::WoodenCrate + 1);
                                        dialog.cbTo->setCurrentIndex(tile::HeartCrate + 1);
                                        QTest::keyClick(dialog.windowHandle(), Qt::Key_Return);
                                    });
        QCOMPARE(Count(editor->Level(), tile::HeartCrate), 1);
        QCOMPARE(editor->Level()[3][0], TCell(tile::HeartCrate));
        QCOMPARE(Count(editor->Level(), tile::WoodenCrate), 0);
        QCOMPARE(editor->Level()[39][39], EmptyCell);
        // Cancel changes nothing, not even the snapshot.
        const TLevelGrid undo = editor->UndoLevel();
        WithDialog<TfrmReplaceTile>(
            [&] { editor->miReplaceTile->trigger(); },
            [&](TfrmReplaceTile& dialog) { QTest::mouseClick(dialog.btnCancel, Qt::LeftButton); });
        QCOMPARE(editor->UndoLevel(), undo);
    }

    // The dialog lists the changes newest first; choosing one returns the cells to the state
    // right after it, painted at once, and Undo takes the return back.
    void historyListsNewestFirstAndReturnsToTheChosenState() {
        SelectCells(*editor, 0, 0, 2, 1);
        DoubleClickTile(*editor, tile::WoodenCrate);
        const TLevelGrid afterPlace = editor->Level();
        SelectCells(*editor, 1, 0, 1, 0);
        Press(*editor, Qt::Key_Delete);
        SelectCells(*editor, 5, 5, 6, 5);
        DoubleClickTile(*editor, tile::SteelCrate);
        Press(*editor, Qt::Key_Z, Qt::ControlModifier);
        editor->leTitle->setText(QStringLiteral("kept"));
        editor->seWidth->SetValue(45);
        const TLevelGrid beforeReturn = editor->Level();

        WithDialog<TfrmHistory>(
            [&] { editor->miHistory->trigger(); },
            [&](TfrmHistory& dialog) {
                QTreeWidget* list = dialog.lvHistory;
                QStringList rows;
                for (int i = 0; i < list->topLevelItemCount(); ++i) {
                    rows << list->topLevelItem(i)->text(0) + " " + list->topLevelItem(i)->text(1);
                    QVERIFY(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$"))
                                .match(list->topLevelItem(i)->text(2))
                                .hasMatch());
                }
                QCOMPARE(rows, (QStringList{"Undo: 2 cells 2",
                                            "Place: Steel Crate, 2 cells from Column 5, Row 5 2",
                                            "Clear: 1 cell 1",
                                            "Place: Wooden Crate, 6 cells from Column 0, Row 0 6",
                                            "New Level 0"}));
                QTRY_VERIFY(list->hasFocus());
                KeepTestPicture(dialog.grab().toImage(), QStringLiteral("history"));
                for (int i = 0; i < 3; ++i) {
                    QTest::keyClick(dialog.windowHandle(), Qt::Key_Down);
                }
                QTest::keyClick(dialog.windowHandle(), Qt::Key_Return);
                QVERIFY(!dialog.isVisible());
            });
        for (int column = 0; column < 45; ++column) {
            for (int row = 0; row < 40; ++row) {
                const TCell expected = column < 40 ? afterPlace[column][row] : EmptyCell;
                QCOMPARE(editor->Level()[column][row], expected);
            }
        }
        QCOMPARE(editor->Level().ColumnCount(), 45);  // the shape and properties stay
        QCOMPARE(editor->leTitle->text(), QStringLiteral("kept"));
        QCOMPARE(editor->stNotice->text(),
                 QStringLiteral("Return to Place: Wooden Crate, 6 cells from Column 0, Row 0"));
        editor->lbTiles->setFocus();  // no focus frame over the cell
        QCOMPARE(
            ScreenCell(*editor, 1, 0),
            ExpectedCell(*editor, tile::WoodenCrate, editor->dgLevel->Selection().Contains(1, 0)));

        Press(*editor, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(editor->Level(), beforeReturn);
        Press(*editor, Qt::Key_Z, Qt::ShiftModifier | Qt::ControlModifier);
        QCOMPARE(editor->Level()[1][0], TCell(tile::WoodenCrate));

        // A double click chooses too; the oldest entry is the fresh level.
        WithDialog<TfrmHistory>([&] { editor->miHistory->trigger(); },
                                [&](TfrmHistory& dialog) {
                                    QTreeWidget* list = dialog.lvHistory;
                                    QTreeWidgetItem* oldest =
                                        list->topLevelItem(list->topLevelItemCount() - 1);
                                    QCOMPARE(oldest->text(0), QStringLiteral("New Level"));
                                    list->scrollToItem(oldest);
                                    const QPoint at = list->visualItemRect(oldest).center();
                                    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
                                    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
                                });
        QCOMPARE(editor->Level(), TLevelGrid(45, 40));

        // Close returns to nothing; New Level starts a new history.
        const TLevelGrid level = editor->Level();
        WithDialog<TfrmHistory>(
            [&] { editor->miHistory->trigger(); },
            [&](TfrmHistory& dialog) { QTest::mouseClick(dialog.btnClose, Qt::LeftButton); });
        QCOMPARE(editor->Level(), level);
        Press(*editor, Qt::Key_N, Qt::ControlModifier);
        WithDialog<TfrmHistory>([&] { editor->miHistory->trigger(); },
                                [&](TfrmHistory& dialog) {
                                    QCOMPARE(dialog.lvHistory->topLevelItemCount(), 1);
                                    QCOMPARE(dialog.lvHistory->topLevelItem(0)->text(0),
                                             QStringLiteral("New Level"));
                                });
    }

    // The docked panel counts the cells of the width and height, updated as the level changes,
    // and closing it unchecks the menu item.
    void tileCountsFollowTheLevel() {
        editor->miTileCounts->trigger();
        TfrmTileCounts* window = editor->frmTileCounts;
        QVERIFY(window != nullptr && window->isVisible());
        QVERIFY(editor->miTileCounts->isChecked());
        const auto counted = [&](int position) {
            const QTreeWidgetItem* item = window->lvCounts->topLevelItem(position + 1);
            return item->text(0) + " " + item->text(1);
        };
        QCOMPARE(counted(-1), QStringLiteral("empty 1600"));
        QCOMPARE(counted(tile::WoodenCrate), QStringLiteral("Wooden Crate 0"));

        SelectCells(*editor, 0, 0, 4, 3);
        DoubleClickTile(*editor, tile::WoodenCrate);
        QCOMPARE(counted(tile::WoodenCrate), QStringLiteral("Wooden Crate 20"));
        QCOMPARE(counted(-1), QStringLiteral("empty 1580"));
        editor->seWidth->SetValue(22);
        editor->seWidth->SetValue(2);  // below the field's range: 20
        QCOMPARE(counted(-1), QStringLiteral("empty 780"));
        Press(*editor, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(counted(tile::WoodenCrate), QStringLiteral("Wooden Crate 0"));

        window->close();
        QVERIFY(!editor->miTileCounts->isChecked());
        editor->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(editor.get()));
        Press(*editor, Qt::Key_Z, Qt::ShiftModifier | Qt::ControlModifier);  // counted unseen
        QCOMPARE(editor->Level()[0][0], TCell(tile::WoodenCrate));
        editor->miTileCounts->trigger();
        QVERIFY(window->isVisible());
        QCoreApplication::processEvents();  // the grid laid out beside the docked panel
        QCOMPARE(counted(tile::WoodenCrate), QStringLiteral("Wooden Crate 20"));
        KeepTestPicture(window->grab().toImage(), QStringLiteral("tile-counts"));
        // A brush stroke, counted once it ends.
        editor->lbTiles->SetItemIndex(tile::SteelCrate);
        editor->miBrush->trigger();
        QWidget* view = editor->dgLevel->viewport();
        // (In view beside the docked panel.)
        QTest::mousePress(view, Qt::LeftButton, {}, CellCentre(*editor, 1, 10));
        QTest::mouseMove(view, CellCentre(*editor, 3, 10));
        QTest::mouseRelease(view, Qt::LeftButton, {}, CellCentre(*editor, 3, 10));
        QCOMPARE(counted(tile::SteelCrate), QStringLiteral("Steel Crate 3"));
        QCOMPARE(counted(-1), QStringLiteral("empty 777"));
        Press(*editor, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(counted(tile::SteelCrate), QStringLiteral("Steel Crate 0"));
        editor->miSelectTool->trigger();
    }

    // One notice label, newest wins; the fields stay shown with their texts beside it.
    void noticesNeverHideTheFields() {
        const QString selection = editor->stSelection->text();
        editor->ShowNotice(QStringLiteral("first"));
        editor->ShowNotice(QStringLiteral("pick a tile"));
        QCOMPARE(editor->stNotice->text(), QStringLiteral("pick a tile"));
        QCoreApplication::sendPostedEvents();  // the bar lays itself out again
        QCoreApplication::processEvents();
        for (QLabel* field : {editor->stPointerCell, editor->stSelection, editor->stZoom,
                              static_cast<QLabel*>(editor->stFileName)}) {
            QVERIFY(field->isVisible());
            QVERIFY(!field->geometry().intersects(editor->stNotice->geometry()));
        }
        QCOMPARE(editor->stSelection->text(), selection);
        KeepTestPicture(editor->sbStatus->grab().toImage(), QStringLiteral("status-bar"));
    }

  private:
    std::unique_ptr<TBrineholdEditor> editor;
};

LODEFORGE_WINDOW_TEST_MAIN(HistoryTest)
#include "test_history.moc"
