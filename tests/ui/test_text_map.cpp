// "View Map As Text": the framed text of the level in a modal dialog, copied to the clipboard.
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <map>

#include "EditorTestSupport.h"
#include "TestPictures.h"
#include "ui/TextMap.h"
#include "widgets/LabeledEdit.h"
#include "widgets/SpinEdit.h"

using namespace lodeforge;
using namespace lodeforge::testkit;

// Opens the level's text view from the editor's menu and checks its text, selection, clipboard,
// keyboard handling and closing. Tests start with an editor made in init and pass their checks as
// a lambda to WithDialog, which runs them from a timer while the menu command is still busy
// showing the modal dialog. Changes to the level therefore come before that call, and checks on
// the window after it. The clipboard belongs to the application, not to the editor, so tests that
// need a known content set or clear it first.
class TextMapTest : public QObject {
    Q_OBJECT
  private slots:
    void init() { editor = StartEditor(); }
    void cleanup() { editor.reset(); }

    void showsTheFramedTextOfAFreshLevel() {
        WithDialog([&](TfrmTextMap& dialog) {
            QCOMPARE(dialog.windowTitle(), QStringLiteral("frmTextMap"));
            QCOMPARE(dialog.size(), QSize(549, 465));
            QCOMPARE(dialog.Button1->text(), QStringLiteral("&Close"));
            QCOMPARE(dialog.Button2->text(), QStringLiteral("Select All"));
            QCOMPARE(dialog.Button3->text(), QStringLiteral("Copy to Clipboard"));
            QCOMPARE(dialog.Button3->geometry(), QRect(85, 5, 101, 25));
            QVERIFY(dialog.reMap->isReadOnly());
            QCOMPARE(dialog.reMap->lineWrapMode(), QPlainTextEdit::NoWrap);
            const QStringList lines = dialog.reMap->toPlainText().split(u'\n');
            // Four header lines, the top frame, 40 rows and the bottom frame: 4 + 1 + 40 + 1 = 46.
            // A line break after the last frame would make split return a 47th, empty entry.
            QCOMPARE(lines.size(), 46);
            QCOMPARE(lines[0], QString());
            QCOMPARE(lines[1], QStringLiteral("terrain 1"));
            QCOMPARE(lines[3], QStringLiteral("water clear"));
            // 40 columns plus one frame character on each side.
            QCOMPARE(lines[4], QString(42, u'x'));
            QCOMPARE(lines[5], "x" + QString(40, u' ') + "x");
            QCOMPARE(lines[45], QString(42, u'x'));
            QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(dialog.Button1));
            // The key goes to the window, not to a named widget, so Qt itself has to find the
            // button through the mnemonic in "&Close".
            QTest::keyClick(dialog.windowHandle(), Qt::Key_C, Qt::AltModifier);
            QTRY_VERIFY(!dialog.isVisible());  // a mnemonic clicks after the button's press shows
        });
    }

    // As a Save does, the text shows the level the grid shows once the field is settled.
    void aHalfTypedSizeFieldIsSettledFirst() {
        QLineEdit* width = editor->seWidth->LineEdit();
        // The keys that follow name no widget, so the field must have the focus first.
        QTest::mouseClick(width, Qt::LeftButton, {}, QPoint(3, 5));
        Press(*editor, Qt::Key_End);
        Press(*editor, Qt::Key_Backspace);
        Press(*editor, Qt::Key_Backspace);
        Type(*editor, "5");  // the width is 5 now
        WithDialog([&](TfrmTextMap& dialog) {
            const QStringList lines = dialog.reMap->toPlainText().split(u'\n');
            // The typed 5 settles at 20, so the frame is 20 + 2 = 22 characters wide. The height
            // was not touched, which keeps the line count at 46.
            QCOMPARE(lines[4], QString(22, u'x'));
            QCOMPARE(lines.size(), 46);
        });
        QCOMPARE(editor->seWidth->Text(), QStringLiteral("20"));
        QCOMPARE(editor->dgLevel->ColCount(), 20);
    }

    void copyToClipboardCopiesTheWholeTextWithoutSelectAll() {
        editor->leTitle->setText(QStringLiteral("Copied"));
        // Without this, text left by an earlier copy could be mistaken for the result of this one.
        QApplication::clipboard()->clear();
        WithDialog([&](TfrmTextMap& dialog) {
            QTest::mouseClick(dialog.Button3, Qt::LeftButton);
            QCOMPARE(QApplication::clipboard()->text(), dialog.reMap->toPlainText());
            // A fixed beginning shows that the comparison above did not merely match two empty
            // strings.
            QVERIFY(
                QApplication::clipboard()->text().startsWith(QStringLiteral("Copied\nterrain 1")));
            // The selection stays visible while the button has the focus.
            QVERIFY(dialog.reMap->textCursor().hasSelection());
            const QImage view = dialog.reMap->viewport()->grab().toImage();
            KeepTestPicture(view, QStringLiteral("text-map-selected"));
            // The click moved the focus to the button, so the view paints its selection in the
            // inactive colour group.
            const QRgb highlight =
                dialog.reMap->palette().color(QPalette::Inactive, QPalette::Highlight).rgb();
            int highlighted = 0;
            for (int y = 0; y < view.height(); ++y) {
                for (int x = 0; x < view.width(); ++x) {
                    // The comparison adds 1 for a matching pixel and 0 otherwise.
                    highlighted += view.pixel(x, y) == highlight;
                }
            }
            // Only a share is asked for, because glyphs and the space beside short lines are not
            // in the highlight colour. A view of 400 x 300 pixels, for example, would need more
            // than 30,000 of them.
            QVERIFY(highlighted > view.width() * view.height() / 4);
            QTest::keyClick(dialog.windowHandle(), Qt::Key_Escape);
            QVERIFY(!dialog.isVisible());
        });
    }

    // Two keys on four controls make eight rows. The flags are separate because one press can have
    // two effects: Copy to Clipboard also selects the whole text.
    void enterPressesCloseOnlyWhereTheFocusedControlDoesNotTakeIt_data() {
        QTest::addColumn<QString>("focus");  // the control's object name
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<bool>("selectsAll");
        QTest::addColumn<bool>("copies");
        for (const int key : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
            const QString keyName = key == Qt::Key_Return ? "Return" : "keypad Enter";
            QTest::addRow("%s on Close", qPrintable(keyName))
                << "Button1" << key << true << false << false;
            QTest::addRow("%s on Select All", qPrintable(keyName))
                << "Button2" << key << false << true << false;
            QTest::addRow("%s on Copy to Clipboard", qPrintable(keyName))
                << "Button3" << key << false << true << true;
            QTest::addRow("%s in the text view", qPrintable(keyName))
                << "reMap" << key << false << false << false;
        }
    }

    void enterPressesCloseOnlyWhereTheFocusedControlDoesNotTakeIt() {
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(bool, closes);
        QFETCH(bool, selectsAll);
        QFETCH(bool, copies);
        // A known text makes "nothing was copied" checkable: it must still be there afterwards.
        QApplication::clipboard()->setText(QStringLiteral("before"));
        WithDialog([&](TfrmTextMap& dialog) {
            const std::map<QString, QWidget*> controls{{"Button1", dialog.Button1},
                                                       {"Button2", dialog.Button2},
                                                       {"Button3", dialog.Button3},
                                                       {"reMap", dialog.reMap}};
            QWidget* control = controls.at(focus);
            control->setFocus(Qt::TabFocusReason);
            QTRY_COMPARE(QApplication::focusWidget(), control);
            const QString text = dialog.reMap->toPlainText();
            // Qt reports the keypad's Enter with KeypadModifier, so the simulated key carries it
            // too.
            const Qt::KeyboardModifiers modifiers =
                key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;

            QTest::keyClick(dialog.windowHandle(), Qt::Key(key), modifiers);
            QCOMPARE(dialog.isVisible(), !closes);
            QCOMPARE(dialog.reMap->toPlainText(), text);
            // Only the lengths are compared: selectedText() has a paragraph separator where
            // toPlainText() has a line feed, one character for one, so the strings differ but
            // their sizes agree.
            QCOMPARE(dialog.reMap->textCursor().selectedText().size(),
                     selectsAll ? text.size() : 0);
            QCOMPARE(QApplication::clipboard()->text(), copies ? text : QStringLiteral("before"));
            if (!closes) {
                // Enter went no further: the dialog is still there for Escape.
                QCOMPARE(QApplication::focusWidget(), control);
                QTest::keyClick(dialog.windowHandle(), Qt::Key_Escape);
                QVERIFY(!dialog.isVisible());
            }
        });
    }

    // However the dialog closes, the window takes the keyboard back: its shortcuts work at once,
    // without a click into it first.
    void theWindowHasTheKeyboardAgainOnceTheDialogCloses_data() {
        // Key and modifiers travel as plain ints and are cast back to their Qt types where the key
        // is sent.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Escape") << int(Qt::Key_Escape) << int(Qt::NoModifier);
        QTest::newRow("Alt+C") << int(Qt::Key_C) << int(Qt::AltModifier);
        QTest::newRow("Enter on Close") << int(Qt::Key_Return) << int(Qt::NoModifier);
    }
    void theWindowHasTheKeyboardAgainOnceTheDialogCloses() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        WithDialog([&](TfrmTextMap& dialog) {
            // The Return row relies on this: that key closes the dialog only while Close has the
            // focus.
            QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(dialog.Button1));
            QTest::keyClick(dialog.windowHandle(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
            QTRY_VERIFY(!dialog.isVisible());
        });
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(editor.get()));
        // Undo has to be available beforehand, or its being disabled after Ctrl+Z would not show
        // that the shortcut arrived.
        QVERIFY(editor->miUndo->isEnabled());
        Press(*editor, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(!editor->miUndo->isEnabled());
    }

    void typingChangesNothingButPartsCanBeCopied() {
        WithDialog([&](TfrmTextMap& dialog) {
            dialog.reMap->setFocus();
            const QString before = dialog.reMap->toPlainText();
            QTest::keyClicks(dialog.reMap, QStringLiteral("hello"));
            QTest::keyClick(dialog.reMap, Qt::Key_Delete);
            QCOMPARE(dialog.reMap->toPlainText(), before);
            QTextCursor cursor = dialog.reMap->textCursor();
            // The title is empty, so position 0 is its line break and position 1 the "t" of
            // "terrain 1"; seven steps to the right select "terrain".
            cursor.setPosition(1);
            cursor.movePosition(QTextCursor::Right, QTextCursor::KeepAnchor, 7);
            dialog.reMap->setTextCursor(cursor);
            QTest::keyClick(dialog.reMap, Qt::Key_C, Qt::ControlModifier);
            QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("terrain"));
            dialog.Button1->click();
        });
    }

    void eachShowingIsFreshAndAWideLevelScrollsSideways() {
        // Opens and closes the dialog once, so that the next showing is a second one and must pick
        // up the changes made in between.
        WithDialog([&](TfrmTextMap& dialog) { dialog.reject(); });
        editor->seWidth->SetValue(300);
        SelectCells(*editor, 0, 0, 0, 0);
        DoubleClickTile(*editor, tile::Enemy1);
        WithDialog([&](TfrmTextMap& dialog) {
            const QStringList lines = dialog.reMap->toPlainText().split(u'\n');
            QCOMPARE(lines.size(), 46);
            // 300 columns plus the two frame characters.
            QCOMPARE(lines[5].size(), 302);
            // The frame, then the enemy placed in cell (0, 0) as "1", then the empty cell beside
            // it.
            QVERIFY(lines[5].startsWith(QStringLiteral("x1 ")));
            QVERIFY(dialog.reMap->horizontalScrollBar()->maximum() > 0);
            dialog.reject();
        });
        // The global pointer must not outlive the dialog it pointed to.
        QCOMPARE(frmTextMap, nullptr);
    }

    void aLargeLevelOpensWhole() {
        editor->seWidth->SetValue(1000);
        editor->seHeight->SetValue(1000);
        WithDialog([&](TfrmTextMap& dialog) {
            // Each line is a block of the document: 4 header lines + 2 frame lines + 1000 rows =
            // 1006.
            QCOMPARE(dialog.reMap->document()->blockCount(), 1006);
            dialog.reject();
        });
    }

  private:
    // Runs "View Map As Text" from the menu and `check` on the dialog while it is shown.
    void WithDialog(const std::function<void(TfrmTextMap&)>& check) {
        // A failed QVERIFY or QCOMPARE in the timer's lambda returns from that lambda only, so
        // this flag tells the caller whether the checks were reached.
        bool ran = false;
        // The timer has to be set before the menu command is triggered: that call returns only
        // once the dialog has closed, and the dialog's own event loop is what fires the timer.
        QTimer::singleShot(10, [&] {
            auto* dialog = qobject_cast<TfrmTextMap*>(QApplication::activeModalWidget());
            QVERIFY(dialog != nullptr);
            QCOMPARE(frmTextMap, dialog);
            // The offscreen platform hands activations over in its own time; wait for the dialog
            // to hold it, as it does at once under a window manager.
            dialog->activateWindow();
            QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(dialog));
            ran = true;
            check(*dialog);
            // Closes what `check` left open, also when a failed comparison made it return early;
            // otherwise the trigger below would not return.
            if (dialog->isVisible()) {
                dialog->reject();
            }
        });
        ExpectNoError([&] { editor->ViewMapAsText1->trigger(); });
        QVERIFY(ran);
    }

    std::unique_ptr<TBrineholdEditor> editor;
};

LODEFORGE_WINDOW_TEST_MAIN(TextMapTest)
#include "test_text_map.moc"
