// The main window as it starts, its layout and menus, window-wide shortcuts, the error box.
#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "EditorTestSupport.h"
#include "TestPictures.h"
#include "widgets/ImageListBox.h"
#include "widgets/LabeledEdit.h"
#include "widgets/SpinEdit.h"

using namespace lodeforge;
using namespace lodeforge::testkit;

// Drives a real editor window through key presses, menu actions and mouse helpers, then compares
// its widgets, level grid and painted pixels with fixed expectations. The tests share nothing but
// the editor pointer, which is filled before and emptied after each run, so none may count on
// another's edits or on an order. Edits go by one path: cells are selected, a tile is
// double-clicked, and the result is read back from the level. Failures are caught by wrappers that
// return the text of the error box or expect none.
class MainWindowTest : public QObject {
    Q_OBJECT
  private slots:
    // Qt Test calls this before every test function and again for every data row, so each row of a
    // table gets a new window.
    void init() { editor = StartEditor(); }
    void cleanup() { editor.reset(); }

    void startsWithAnEmptyFortyByFortyLevel() {
        QCOMPARE(editor->windowTitle(), QStringLiteral("Vantrel Lodeforge"));
        QCOMPARE(editor->Level(), TLevelGrid(40, 40));
        QCOMPARE(editor->UndoLevel(), TLevelGrid(40, 40));
        QCOMPARE(editor->dgLevel->ColCount(), 40);
        QCOMPARE(editor->dgLevel->RowCount(), 40);
        QCOMPARE(editor->seWidth->Text(), QStringLiteral("40"));
        QCOMPARE(editor->seHeight->Text(), QStringLiteral("40"));
        QCOMPARE(editor->leTitle->text(), QString());
        QCOMPARE(editor->cbTerrainType->currentText(), QStringLiteral("Terrain 1"));
        QCOMPARE(editor->cbBackground->currentText(), QStringLiteral("Background 1"));
        QCOMPARE(editor->cbWaterType->currentText(), QStringLiteral("Clear"));
        QCOMPARE(editor->lbTiles->ItemIndex(), -1);
        QCOMPARE(editor->lbTiles->count(), 34);
        QCOMPARE(QApplication::focusWidget(), editor->cbTerrainType);
        // Undo is on before any edit, while the snapshot equals the level. A first Ctrl+Z
        // therefore changes no cell but turns Undo off and Redo on, which
        // theKeyOfADisabledCommandDoesNothingAtAll relies on.
        QVERIFY(editor->miUndo->isEnabled());
        QVERIFY(!editor->miRedo->isEnabled());
        QVERIFY(!editor->miPaste->isEnabled());
        QVERIFY(editor->FileName().isEmpty());
        // The extra parentheses keep the commas inside the braces from being read as further macro
        // arguments.
        QCOMPARE(editor->dgLevel->Selection(), (TGridRect{0, 0, 0, 0}));
    }

    void paintsBlackCellsWithSilverLinesAndTheFirstCellHighlighted() {
        // Grabbing the viewport leaves out the frame, so pixel (0, 0) belongs to the first cell.
        // Cells are 32 pixels with a 1 pixel line after each: column 0 covers x 0 to 31, its line
        // is x = 32, and column 1 starts at 33 with its middle at 33 + 16 = 49.
        const QImage grid = editor->dgLevel->viewport()->grab().toImage();
        const QColor highlight = QApplication::palette().color(QPalette::Highlight);
        QCOMPARE(grid.pixelColor(16, 16), highlight);
        QCOMPARE(grid.pixelColor(33 + 16, 16), QColor(Qt::black));
        QCOMPARE(grid.pixelColor(33 + 16, 33 + 16), QColor(Qt::black));
        QCOMPARE(grid.pixelColor(32, 5), QColor(192, 192, 192));
        QCOMPARE(grid.pixelColor(40, 32), QColor(192, 192, 192));
        KeepTestPicture(grid, QStringLiteral("start-grid"));
    }

    void hasTheDesignedLayoutAndOnlyTheGridGrows() {
        QCOMPARE(editor->centralWidget()->size(), QSize(858, 581));
        // The parts fill the window exactly: 631 + 227 = 858 across and 436 + 145 = 581 down. A
        // change to one panel's size must be taken from the grid.
        QCOMPARE(editor->dgLevel->size(), QSize(631, 436));
        QCOMPARE(editor->Panel1->width(), 227);
        QCOMPARE(editor->Panel2->size(), QSize(858, 145));
        QCOMPARE(editor->btnClear->size(), QSize(100, 25));
        QCOMPARE(editor->btnClear->text(), QStringLiteral("Clear Selection"));
        QCOMPARE(editor->GroupBox1->title(), QStringLiteral("Level Properties"));
        QCOMPARE(editor->seWidth->geometry(), QRect(375, 80, 61, 22));
        QCOMPARE(editor->leTitle->geometry(), QRect(10, 35, 146, 21));
        editor->resize(editor->width() + 200, editor->height() + 100);
        // The layout may follow the resize only once events have run, so this waits. All the
        // growth goes to the grid: 631 + 200 = 831 and 436 + 100 = 536.
        QTRY_COMPARE(editor->dgLevel->size(), QSize(831, 536));
        QCOMPARE(editor->Panel1->width(), 227);
        QCOMPARE(editor->Panel2->height(), 145);
        KeepTestPicture(editor->grab().toImage(), QStringLiteral("window-grown"));
    }

    void menusListTheirItemsWithShortcutsAndStartStates() {
        const QList<QAction*> menus = editor->menuBar()->actions();
        QCOMPARE(menus.size(), 5);
        QCOMPARE(menus[0]->text(), QStringLiteral("File"));
        QCOMPARE(menus[1]->text(), QStringLiteral("Edit"));
        QCOMPARE(menus[2]->text(), QStringLiteral("View"));
        QCOMPARE(menus[3]->text(), QStringLiteral("Tools"));
        QCOMPARE(menus[4]->text(), QStringLiteral("Help"));
        // Separators become "-", so the lists below also pin where each group of items begins and
        // ends. The text after a tab is what a Qt menu draws in its shortcut column.
        const auto items = [](QMenu* menu) {
            QStringList texts;
            for (QAction* action : menu->actions()) {
                texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
            }
            return texts;
        };
        QCOMPARE(items(editor->mnuFile),
                 (QStringList{"New Level\tCtrl+N", "Open\tCtrl+O", "Save\tCtrl+S",
                              "Save As...\tShift+Ctrl+S", "-", "Recover Unsaved Work...",
                              "Earlier Versions...", "-", "Exit"}));
        QCOMPARE(items(editor->mnuEdit),
                 (QStringList{"Undo\tCtrl+Z", "Redo\tShift+Ctrl+Z", "-", "Copy\tCtrl+C",
                              "Cut\tCtrl+X", "Paste\tCtrl+V", "Select All\tCtrl+A", "-",
                              "Replace Tile...\tCtrl+H", "History...", "-", "View Map As Text"}));
        QCOMPARE(items(editor->mnuView),
                 (QStringList{"Zoom In\tCtrl+=", "Zoom Out\tCtrl+-", "Actual Size\tCtrl+0",
                              "Fit Level\tCtrl+9", "-", "Overview", "Tile Counts", "Tiles", "-",
                              "Conflicts", "Next Conflict\tF8", "Previous Conflict\tShift+F8"}));
        // No level of git's with conflicts is open.
        QVERIFY(!editor->miNextConflict->isEnabled());
        QVERIFY(!editor->miPreviousConflict->isEnabled());
        QVERIFY(editor->miOverview->isCheckable());
        QVERIFY(!editor->miOverview->isChecked());
        QVERIFY(editor->miTileCounts->isCheckable());
        QVERIFY(!editor->miTileCounts->isChecked());
        QCOMPARE(items(editor->mnuTools), (QStringList{"Select\tS", "Brush\tB", "Rectangle\tR",
                                                       "Fill\tF", "Eraser\tE", "Stamp\tT"}));
        QVERIFY(editor->miSelectTool->isChecked());
    }

    void shortcutsActOnTheLevelWhileTheTitleFieldHasTheFocus() {
        editor->leTitle->setFocus();
        Type(*editor, "abc");
        // Without a selection the title would have nothing to copy or replace, and the checks
        // below would pass even if it received the keys.
        editor->leTitle->selectAll();
        QApplication::clipboard()->setText(QStringLiteral("untouched"));
        Press(*editor, Qt::Key_C, Qt::ControlModifier);  // copies cell (0, 0), not the title
        // Paste starts disabled, so its being enabled shows that the copy reached the level. The
        // system clipboard plays no part in it.
        QVERIFY(editor->miPaste->isEnabled());
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("untouched"));
        Press(*editor, Qt::Key_V, Qt::ControlModifier);  // pastes into the level
        QCOMPARE(editor->leTitle->text(), QStringLiteral("abc"));
        QVERIFY(editor->miUndo->isEnabled());
        // Undo goes back a single step: after this one, Undo is off and Redo is on.
        Press(*editor, Qt::Key_Z, Qt::ControlModifier);  // undoes the paste, not the typing
        QCOMPARE(editor->leTitle->text(), QStringLiteral("abc"));
        QVERIFY(!editor->miUndo->isEnabled());
        QVERIFY(editor->miRedo->isEnabled());
    }

    void theKeyOfADisabledCommandDoesNothingAtAll() {
        Press(*editor, Qt::Key_Z, Qt::ControlModifier);  // Undo: now disabled
        QVERIFY(!editor->miUndo->isEnabled());
        // The casts give both pointers one type, which a braced list in a range-for needs.
        for (QWidget* field : {static_cast<QWidget*>(editor->leTitle),
                               static_cast<QWidget*>(editor->seWidth->LineEdit())}) {
            field->setFocus();
            auto* edit = qobject_cast<QLineEdit*>(field);
            // The 7 replaces the whole text, so the field's own undo, if it received Ctrl+Z, would
            // visibly bring the old text back.
            edit->selectAll();
            Type(*editor, "7");
            const QString typed = edit->text();
            Press(*editor, Qt::Key_Z, Qt::ControlModifier);
            QCOMPARE(edit->text(), typed);
            // Redo stays as the first Ctrl+Z left it: neither the typing nor the second Ctrl+Z
            // touched the level's undo state.
            QVERIFY(editor->miRedo->isEnabled());
        }
        // Paste is disabled too: Ctrl+V into the title pastes no text.
        editor->leTitle->setFocus();
        QApplication::clipboard()->setText(QStringLiteral("PASTED"));
        Press(*editor, Qt::Key_V, Qt::ControlModifier);
        QVERIFY(!editor->leTitle->text().contains(QStringLiteral("PASTED")));
    }

    void newLevelDiscardsWidenedColumnsAndItsCells() {
        editor->seWidth->SetValue(50);
        SelectCells(*editor, 0, 0, 3, 3);
        DoubleClickTile(*editor, tile::WoodenCrate);
        // The first index is the column and the second the row. The double click fills the whole
        // selection, so its last corner is checked.
        QCOMPARE(editor->Level()[3][3], TCell{tile::WoodenCrate});
        Press(*editor, Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(editor->seWidth->Text(), QStringLiteral("40"));
        QCOMPARE(editor->dgLevel->ColCount(), 40);
        QCOMPARE(editor->Level(), TLevelGrid(40, 40));
        // Widening again must give blank columns 40 to 49, not those of the discarded level.
        editor->seWidth->SetValue(50);
        QCOMPARE(editor->Level(), TLevelGrid(50, 40));
    }

    void aFailingCommandShowsItsMessageAndTheEditorGoesOn() {
        const QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString missing = folder.filePath(QStringLiteral("missing.txt"));
        // LoadMap is called directly here, not from a menu, so RunCommand is what turns its
        // failure into the error box.
        const QString shown = ErrorShownBy([&] { RunCommand([&] { editor->LoadMap(missing); }); });
        QCOMPARE(shown, QStringLiteral("Cannot open file \"%1\". No such file or directory.")
                            .arg(QFileInfo(missing).absoluteFilePath()));
        SelectCells(*editor, 1, 1, 1, 1);
        DoubleClickTile(*editor, tile::SteelCrate);
        QCOMPARE(editor->Level()[1][1], TCell{tile::SteelCrate});
    }

    // The last character decides by its code: a full stop is 46, and one is added only after a
    // higher code. The digit 5 (53) gets one, while a closing bracket (41) and a quote (34) do
    // not.
    void fullStopIsAddedAfterCharactersAboveIt_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "Disk full"
                                << "Disk full.";
        QTest::newRow("full stop") << "Done."
                                   << "Done.";
        QTest::newRow("bracket") << "Failed (5)"
                                 << "Failed (5)";
        QTest::newRow("digit") << "Code 5"
                               << "Code 5.";
        QTest::newRow("quote") << "File \"a\""
                               << "File \"a\"";
        // The slash is 47, the code just above the full stop, so this row and "Done." hold the
        // boundary from both sides.
        QTest::newRow("slash") << "a/"
                               << "a/.";
        // An empty message has no last character to compare and must stay empty.
        QTest::newRow("empty") << ""
                               << "";
    }
    void fullStopIsAddedAfterCharactersAboveIt() {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(MessageWithFullStop(message), shown);
    }

    void exitClosesTheWindowWithoutAQuestion() {
        // The edit leaves the level unsaved, the state in which a question on exit might be
        // expected.
        SelectCells(*editor, 0, 0, 0, 0);
        DoubleClickTile(*editor, tile::WoodenCrate);
        ExpectNoError([&] { editor->miExit->trigger(); });
        // Closing hides the window but must not delete it: the pointer is still used here, and
        // cleanup frees the object.
        QVERIFY(!editor->isVisible());
    }

    // Ctrl+Q ends the editor as Exit does, also from the title field; the Exit item itself shows
    // no shortcut.
    void ctrlQExitsFromWhereverTheFocusIs() {
        QVERIFY(editor->miExit->shortcut().isEmpty());
        QCOMPARE(editor->miExit->text(), QStringLiteral("Exit"));
        editor->leTitle->setFocus();
        // The key goes to the focused widget, so the press must wait until the title really has
        // the focus.
        QTRY_VERIFY(editor->leTitle->hasFocus());
        ExpectNoError([&] { Press(*editor, Qt::Key_Q, Qt::ControlModifier); });
        QVERIFY(!editor->isVisible());
        // An empty title shows that the key was taken as a command and typed no letter.
        QCOMPARE(editor->leTitle->text(), QString());
    }

  private:
    // Sole owner of the window, and null between tests.
    std::unique_ptr<TBrineholdEditor> editor;
};

LODEFORGE_WINDOW_TEST_MAIN(MainWindowTest)
#include "test_main_window.moc"
