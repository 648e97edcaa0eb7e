// Placing and clearing tiles, the Delete key, Undo and Redo, Copy, Cut and Paste, through the
// real window.
#include <QPushButton>
#include <QTest>

#include "EditorTestSupport.h"
#include "widgets/ImageListBox.h"
#include "widgets/LabeledEdit.h"
#include "widgets/SpinEdit.h"

using namespace lodeforge;
using namespace lodeforge::testkit;

using lodeforge::tile::HeartCrate;
using lodeforge::tile::SteelCrate;
using lodeforge::tile::WoodenCrate;

// Each test drives a fresh editor: it selects cells, places a tile with a palette double-click,
// sends keys or triggers a command, then reads back the level, the selection, the focus or the
// painted cells. Level() is indexed column first, so Level()[5][7] is column 5, row 7, while
// VisibleRows() gives one string per row. Comparing with TLevelGrid(40, 40) checks that the whole
// level is empty, not just the cells touched.
class EditingCommandsTest : public QObject {
    Q_OBJECT
  private slots:
    // Qt Test calls this before each test, so no test inherits another's level, undo state or
    // copied block.
    void init() { editor = StartEditor(); }
    void cleanup() { editor.reset(); }

    // The selection covers columns 1 to 3 of rows 1 and 2, so both rows read one dot, "bbb" and 36
    // dots. Rows 0 and 3 are compared too, to catch a fill that spills over.
    void aDoubleClickFillsTheSelectionAndGivesTheGridTheFocus() {
        SelectCells(*editor, 1, 1, 3, 2);
        DoubleClickTile(*editor, WoodenCrate);
        QCOMPARE(VisibleRows(*editor).mid(0, 4),
                 (QStringList{QString(40, u'.'), ".bbb" + QString(36, u'.'),
                              ".bbb" + QString(36, u'.'), QString(40, u'.')}));
        QCOMPARE(QApplication::focusWidget(), editor->dgLevel);
        QVERIFY(editor->miUndo->isEnabled());
        QVERIFY(!editor->miRedo->isEnabled());
    }

    // The second double-click has six cells selected, yet only the top left one, (1, 1), gets the
    // crate, and its earlier cell (5, 5) is emptied. Unlike a wooden crate, this tile leaves the
    // focus in the palette.
    void aSingleInstanceTileMovesAndThePaletteKeepsTheFocus() {
        SelectCells(*editor, 5, 5, 5, 5);
        DoubleClickTile(*editor, HeartCrate);
        SelectCells(*editor, 1, 1, 3, 2);
        DoubleClickTile(*editor, HeartCrate);
        QCOMPARE(editor->Level()[5][5], EmptyCell);
        QCOMPARE(editor->Level()[1][1], TCell{HeartCrate});
        QCOMPARE(editor->Level()[2][1], EmptyCell);
        QCOMPARE(QApplication::focusWidget(), editor->lbTiles);
        // The emptied cell is on the screen at once, black.
        QCOMPARE(ScreenCell(*editor, 5, 5), ExpectedCell(*editor, -1, false));
        // Delete does not reach the grid while the palette has the focus.
        QTest::keyClick(editor->windowHandle(), Qt::Key_Delete);
        QCOMPARE(editor->Level()[1][1], TCell{HeartCrate});
    }

    void aDoubleClickWithNoTileChosenEmptiesTheSelection() {
        SelectCells(*editor, 0, 0, 1, 0);
        DoubleClickTile(*editor, SteelCrate);
        // The selection is still (0, 0) to (1, 0), now filled with steel, so emptying it is
        // visible in the level. DoubleClickTile always names a tile, hence the direct call of the
        // handler below.
        editor->lbTiles->SetItemIndex(-1);
        editor->dgLevel->setFocus();
        RunCommand([&] { editor->lbTilesDblClick(); });
        QCOMPARE(editor->Level(), TLevelGrid(40, 40));
    }

    void aHeldDeleteInTheGridClearsOnceWhenReleased() {
        SelectCells(*editor, 0, 0, 2, 2);
        DoubleClickTile(*editor, WoodenCrate);
        QCOMPARE(QApplication::focusWidget(), editor->dgLevel);
        // Held down: auto-repeated presses and releases, then the real release.
        QTest::sendKeyEvent(QTest::Press, editor->dgLevel, Qt::Key_Delete, QString(), {});
        for (int i = 0; i < 3; ++i) {
            // The last argument marks the event as auto-repeat. The events are built by hand so
            // that each repeat is a release followed by a press, and neither may count as letting
            // go of the key.
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Delete, {}, QString(), true);
            QApplication::sendEvent(editor->dgLevel, &release);
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, {}, QString(), true);
            QApplication::sendEvent(editor->dgLevel, &press);
        }
        QTest::sendKeyEvent(QTest::Release, editor->dgLevel, Qt::Key_Delete, QString(), {});
        QCOMPARE(editor->Level(), TLevelGrid(40, 40));
        // One clear: undo brings the crates back, and Ctrl+Y is no command.
        Press(*editor, Qt::Key_Z, Qt::ControlModifier);
        // A second clear would have made the undo return to an already empty level, so the crates
        // coming back show that the hold cleared once.
        QCOMPARE(editor->Level()[2][2], TCell{WoodenCrate});
        Press(*editor, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(editor->Level()[2][2], TCell{WoodenCrate});
    }

    void shiftDeleteInTheGridClearsToo() {
        SelectCells(*editor, 0, 0, 2, 2);
        DoubleClickTile(*editor, WoodenCrate);
        SelectCells(*editor, 2, 2, 2, 2);
        // The selection has shrunk to (2, 2), so the crate at (1, 1) must survive.
        Press(*editor, Qt::Key_Delete, Qt::ShiftModifier);
        QCOMPARE(editor->Level()[2][2], EmptyCell);
        QCOMPARE(editor->Level()[1][1], TCell{WoodenCrate});
    }

    void deleteInTheTitleFieldEditsOnlyTheText() {
        SelectCells(*editor, 0, 0, 2, 2);
        DoubleClickTile(*editor, WoodenCrate);
        editor->leTitle->setText(QStringLiteral("ab"));
        editor->leTitle->setFocus();
        // setText leaves the cursor at the end, where Delete would remove nothing; from position 0
        // it turns "ab" into "b". The grid still has the crates selected, so a key that leaked to
        // it would empty (1, 1).
        editor->leTitle->setCursorPosition(0);
        Press(*editor, Qt::Key_Delete);
        QCOMPARE(editor->leTitle->text(), QStringLiteral("b"));
        QCOMPARE(editor->Level()[1][1], TCell{WoodenCrate});
    }

    void clearSelectionKeepsTheFocusWhereItIs() {
        SelectCells(*editor, 0, 0, 1, 1);
        DoubleClickTile(*editor, WoodenCrate);
        editor->leTitle->setFocus();
        // click() sends no mouse press, so a change of focus here would come from the clear
        // command itself.
        editor->btnClear->click();
        QCOMPARE(editor->Level(), TLevelGrid(40, 40));
        QCOMPARE(QApplication::focusWidget(), editor->leTitle);
    }

    void undoAndRedoAlternateWithExactlyOneEnabled() {
        SelectCells(*editor, 0, 0, 0, 0);
        DoubleClickTile(*editor, WoodenCrate);
        const TLevelGrid after = editor->Level();
        // The second round shows that a redo leaves the undo usable again, with the same result.
        for (int round = 0; round < 2; ++round) {
            Press(*editor, Qt::Key_Z, Qt::ControlModifier);
            QCOMPARE(editor->Level(), TLevelGrid(40, 40));
            QVERIFY(!editor->miUndo->isEnabled());
            QVERIFY(editor->miRedo->isEnabled());
            // Only a 30 x 30 piece starting one pixel in is compared, which leaves out the cell's
            // top and left edge pixels. The cell is expected as selected because undo does not
            // move the selection.
            QCOMPARE(ScreenCell(*editor, 0, 0).copy(1, 1, 30, 30),
                     ExpectedCell(*editor, -1, true).copy(1, 1, 30, 30));
            Press(*editor, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
            QCOMPARE(editor->Level(), after);
            QVERIFY(editor->miUndo->isEnabled());
            QVERIFY(!editor->miRedo->isEnabled());
        }
    }

    // Ctrl+Z and Shift+Ctrl+Z given while the title field has the focus act on the level, also
    // while Redo is disabled, and never undo or redo the field's own text.
    void undoAndRedoFromTheTitleFieldActOnTheLevelOnly() {
        editor->leTitle->setFocus();
        Type(*editor, QStringLiteral("ab"));
        editor->leTitle->undo();  // the field itself could redo "ab" now
        QVERIFY(editor->leTitle->isRedoAvailable());
        const QString title = editor->leTitle->text();
        SelectCells(*editor, 2, 2, 2, 2);
        DoubleClickTile(*editor, WoodenCrate);
        const TLevelGrid placed = editor->Level();
        // Placing the crate moved the focus to the grid, so it has to go back to the title field
        // before the keys are sent.
        editor->leTitle->setFocus(Qt::MouseFocusReason);

        // The keys run in order on one level: undo empties it, redo puts the crate back, and the
        // last redo finds nothing to do. That last key must not fall through to the field, which
        // could still redo its own "ab".
        const struct {
            Qt::KeyboardModifiers modifiers;
            bool placedAfter;
        } keys[] = {{Qt::ControlModifier, false},
                    {Qt::ControlModifier | Qt::ShiftModifier, true},
                    {Qt::ControlModifier | Qt::ShiftModifier, true}};  // Redo disabled now
        for (const auto& key : keys) {
            Press(*editor, Qt::Key_Z, key.modifiers);
            QCOMPARE(editor->Level(), key.placedAfter ? placed : TLevelGrid(40, 40));
            QCOMPARE(editor->miRedo->isEnabled(), !key.placedAfter);
            QCOMPARE(editor->leTitle->text(), title);
            QCOMPARE(QApplication::focusWidget(), editor->leTitle);
        }
    }

    void cutAndPasteFromTheTitleFieldWorkOnTheLevel() {
        CutAndPasteFromTheTitleField();
        QCOMPARE(editor->Level()[5][7], TCell{WoodenCrate});
        QCOMPARE(editor->Level()[6][7], TCell{WoodenCrate});
        // The block is two cells wide and the old selection five, so column 7 staying empty shows
        // that the block is pasted once, not repeated to fill the selection. The selection then
        // shrinks to the pasted cells.
        QCOMPARE(editor->Level()[7][7], EmptyCell);
        QCOMPARE(editor->dgLevel->Selection(), (TGridRect{5, 7, 6, 7}));
        QCOMPARE(editor->leTitle->text(), QStringLiteral("title"));
    }

    void pastedCellsShowSelectedAndTheRestOfTheOldSelectionNot() {
        CutAndPasteFromTheTitleField();
        // Painting may come after the key is handled, so these checks retry. Cell (8, 8) was in
        // the old selection, 5,7 to 9,9, but is outside the new one, 5,7 to 6,7.
        QTRY_COMPARE(ScreenCell(*editor, 5, 7), ExpectedCell(*editor, WoodenCrate, true));
        QTRY_COMPARE(ScreenCell(*editor, 8, 8), ExpectedCell(*editor, -1, false));
    }

    void undoOfAPasteRemovesThePastedCellsAndKeepsTheBlock() {
        CutAndPasteFromTheTitleField();
        Press(*editor, Qt::Key_Z, Qt::ControlModifier);
        // The undo returns to the level as the cut left it, which is empty; the crates from before
        // the cut do not come back.
        QCOMPARE(editor->Level(), TLevelGrid(40, 40));
        QVERIFY(editor->miPaste->isEnabled());
    }

    void pasteStaysAvailableFromTheFirstCopyThroughNewLevel() {
        QVERIFY(!editor->miPaste->isEnabled());
        SelectCells(*editor, 0, 0, 0, 0);
        DoubleClickTile(*editor, SteelCrate);
        Press(*editor, Qt::Key_C, Qt::ControlModifier);
        QVERIFY(editor->miPaste->isEnabled());
        Press(*editor, Qt::Key_N, Qt::ControlModifier);
        QVERIFY(editor->miPaste->isEnabled());
        SelectCells(*editor, 3, 3, 3, 3);
        Press(*editor, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(editor->Level()[3][3], TCell{SteelCrate});
    }

    void copyTakesNoSnapshot() {
        SelectCells(*editor, 0, 0, 0, 0);
        DoubleClickTile(*editor, SteelCrate);
        Press(*editor, Qt::Key_C, Qt::ControlModifier);
        // Had the copy taken a snapshot, this undo would return to the level with the crate still
        // in it.
        Press(*editor, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(editor->Level(), TLevelGrid(40, 40));  // the placement was undone
    }

    void pasteIntoHiddenCellsReachesPastTheVisibleColumnsSafely() {
        editor->seWidth->SetValue(50);
        // Narrowing hides the columns from 20 on but keeps their cells, which are read and shown
        // again below.
        editor->seWidth->SetValue(20);
        SelectCells(*editor, 0, 0, 4, 1);
        DoubleClickTile(*editor, WoodenCrate);
        Press(*editor, Qt::Key_C, Qt::ControlModifier);
        // The copied block is 5 x 2, so pasted at column 18 it covers columns 18 to 22, the last
        // three of them hidden.
        editor->dgLevel->SetSelection({18, 0, 18, 0});
        Press(*editor, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(editor->dgLevel->Selection(), (TGridRect{18, 0, 22, 1}));
        QCOMPARE(editor->Level()[22][1], TCell{WoodenCrate});
        editor->dgLevel->Refresh();  // paints the visible part without trouble
        Press(*editor, Qt::Key_Right);
        // The selection reaches into hidden columns, but moving with the keys must end on a
        // visible one.
        QVERIFY(editor->dgLevel->Col() < 20);
        editor->seWidth->SetValue(30);
        // With 30 columns shown, the six characters from column 18 are the five pasted crates and
        // the empty column 23.
        QCOMPARE(VisibleRows(*editor)[1].mid(18, 6), QStringLiteral("bbbbb."));
    }

  private:
    // Two wooden crates at (0, 0) and (1, 0) cut with Ctrl+X and pasted with Ctrl+V into the
    // selection 5,7 to 9,9, both keys given while the title field has the focus.
    void CutAndPasteFromTheTitleField() {
        SelectCells(*editor, 0, 0, 1, 0);
        DoubleClickTile(*editor, WoodenCrate);
        SelectCells(*editor, 0, 0, 1, 0);
        editor->leTitle->setFocus();
        editor->leTitle->setText(QStringLiteral("title"));
        Press(*editor, Qt::Key_X, Qt::ControlModifier);  // cut: copy + clear
        // A failed check returns from this helper only; the calling test is marked as failed but
        // runs on.
        QCOMPARE(editor->Level(), TLevelGrid(40, 40));
        QCOMPARE(editor->leTitle->text(), QStringLiteral("title"));
        // The target is larger than the two-cell block on purpose, so that the callers can tell
        // pasted cells from the rest of the old selection.
        editor->dgLevel->SetSelection({5, 7, 9, 9});
        Press(*editor, Qt::Key_V, Qt::ControlModifier);
    }

    std::unique_ptr<TBrineholdEditor> editor;
};

LODEFORGE_WINDOW_TEST_MAIN(EditingCommandsTest)
#include "test_editing_commands.moc"
