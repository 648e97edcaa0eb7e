/*
 * Drives a TLabeledEdit through the ways a user can put text in and checks the text that results
 * and the signals sent. Insert turns the name of a way into real key, clipboard, menu, drop or
 * input method events, so one table of cases runs over them all. What goes in has its line breaks
 * made spaces, is refused whole if it holds a character that is not allowed, and is cut to the
 * room left; setText from code is held to none of this. The field sits in an active window and has
 * the focus before each test.
 */
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include "widgets/LabeledEdit.h"

using lodeforge::TLabeledEdit;
using namespace Qt::Literals::StringLiterals;

namespace {

// Four short of the limit of 20, so part of a longer insertion fits.
const QString kSixteen = "abcdefghijklmnop";
// Ten past the limit, which only code can put into the field.
const QString kThirty = "123456789012345678901234567890";

// The ways text goes in besides typing. The middle button pastes the selection clipboard, which
// only some window systems have (X11: this program's run under Xvfb).
QStringList PastingWays() {
    // The names are matched as text in Insert, which fails the test on one it does not know.
    QStringList ways{"paste", "shift+insert", "context menu", "drop", "input method"};
    if (QGuiApplication::clipboard()->supportsSelection()) {
        ways << "middle click";
    }
    return ways;
}

}  // namespace

// A window holding the field (limit 20) and a Ctrl+V action, as the editor's menu has.
class TestLabeledEdit : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    // Runs before each test and again before each row of a table, so no text or setting carries
    // over.
    void init();
    void cleanup();
    void typingStopsAtTheLimit();
    void everyWayOfInsertingIsCutToFit_data();
    void everyWayOfInsertingIsCutToFit();
    void lineBreaksBecomeSpacesEveryWayIn_data();
    void lineBreaksBecomeSpacesEveryWayIn();
    void textOutsideLatin1IsRefusedWholeWithABeep_data();
    void textOutsideLatin1IsRefusedWholeWithABeep();
    void textTheCharacterRuleRefusesIsRefusedWhole_data();
    void textTheCharacterRuleRefusesIsRefusedWhole();
    void textFromCodeIsKeptWholeAndOnlyShrinks();
    void pasteReplacesTheSelection();
    void windowShortcutsWinOverTheField();
    void labelIsTheEditsBuddy();

  private:
    void Insert(const QString& way, const QString& text);

    // Owns the field, its label and the action as their parent, so deleting it in cleanup is
    // enough.
    QWidget* window_ = nullptr;
    TLabeledEdit* edit_ = nullptr;
    QAction* paste_ = nullptr;
};

void TestLabeledEdit::initTestCase() {
    // The run under Xvfb is there for the middle button: it must not pass without it.
    if (qEnvironmentVariableIsSet("LODEFORGE_SELECTION_CLIPBOARD")) {
        QVERIFY(QGuiApplication::clipboard()->supportsSelection());
    }
}

void TestLabeledEdit::init() {
    window_ = new QWidget;
    auto* layout = new QVBoxLayout(window_);
    edit_ = new TLabeledEdit(window_);
    edit_->SetMaxLength(20);
    edit_->SetLatin1Only(true);
    layout->addWidget(edit_);
    // Connected to nothing: the shortcut test only counts how often it is triggered.
    paste_ = new QAction("Paste", window_);
    paste_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
    window_->addAction(paste_);
    window_->show();
    window_->activateWindow();
    // Only a widget in the active window can have the focus, so this wait comes before setFocus.
    QVERIFY(QTest::qWaitForWindowActive(window_));
    edit_->setFocus();
}

void TestLabeledEdit::cleanup() {
    delete window_;
}

// Inserts `text` at the cursor the way a user would by `way`.
void TestLabeledEdit::Insert(const QString& way, const QString& text) {
    if (way == "typing") {
        // One event per character, so a refusal concerns that character alone; the other ways hand
        // over the text in one piece.
        for (const QChar c : text) {
            if (c.unicode() < 0x80) {
                QTest::keyClick(edit_, c.toLatin1());
            } else {  // no key code: the text alone, as a keyboard layout gives it
                QTest::sendKeyEvent(QTest::Click, edit_, Qt::Key_unknown, QString(c), {});
            }
        }
    } else if (way == "paste") {
        QGuiApplication::clipboard()->setText(text);
        // Called directly, as Ctrl+V belongs to the window's action here.
        edit_->Paste();
    } else if (way == "shift+insert") {
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(edit_, Qt::Key_Insert, Qt::ShiftModifier);
    } else if (way == "context menu") {
        QGuiApplication::clipboard()->setText(text);
        bool triggered = false;
        // Queued before the event is sent, because sendEvent comes back only after the menu has
        // closed; the timer fires while it is open.
        QTimer::singleShot(0, this, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) {
                return;
            }
            for (QAction* action : menu->actions()) {
                // Compares the beginning only, since Qt may add the shortcut to the action's text.
                // A disabled action counts as not found, so Paste has to stay enabled even when
                // the field is full.
                if (action->text().startsWith("&Paste") && action->isEnabled()) {
                    action->trigger();
                    triggered = true;
                }
            }
            // Ends the wait inside sendEvent, also when no Paste was found.
            menu->close();
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                                edit_->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(edit_, &event);
        QVERIFY(triggered);
    } else if (way == "drop") {
        QMimeData data;
        data.setText(text);
        // Dropped past the end of the text: inserted at its end. Qt delivers a drop only to the
        // widget that accepted the drag's entry.
        const QPoint at(edit_->width() - 2, edit_->height() / 2);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(edit_, &enter);
        // The drag has to be accepted whatever the text: a full field or a forbidden character
        // matters only at the drop.
        QVERIFY(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(edit_, &drop);
    } else if (way == "middle click") {
        // Past the end of the text: the press puts the cursor at its end.
        QGuiApplication::clipboard()->setText(text, QClipboard::Selection);
        QTest::mouseClick(edit_, Qt::MiddleButton, {},
                          QPoint(edit_->width() - 2, edit_->height() / 2));
    } else if (way == "input method") {
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(edit_, &commit);
    } else {
        // Like QVERIFY above, this returns from Insert alone, and the calling test goes on to its
        // own checks.
        QFAIL(qPrintable("unknown way " + way));
    }
}

void TestLabeledEdit::typingStopsAtTheLimit() {
    QSignalSpy edited(edit_, &QLineEdit::textEdited);
    QTest::keyClicks(edit_, "abcdefghijklmnopqrstuvwxy");
    QCOMPARE(edit_->text(), QString("abcdefghijklmnopqrst"));
    // One signal for each letter that went in; the five past the limit send none.
    QCOMPARE(edited.size(), 20);
    // At the limit a typed character may still replace a selected one.
    edit_->setSelection(0, 1);
    // The selected letter goes first, leaving 19, so z makes 20 again.
    QTest::keyClick(edit_, Qt::Key_Z);
    QCOMPARE(edit_->text(), QString("zbcdefghijklmnopqrst"));
}

void TestLabeledEdit::everyWayOfInsertingIsCutToFit_data() {
    QTest::addColumn<QString>("way");
    for (const QString& way : QStringList{"typing"} + PastingWays()) {
        QTest::newRow(qPrintable(way)) << way;
    }
}

void TestLabeledEdit::everyWayOfInsertingIsCutToFit() {
    QFETCH(QString, way);
    edit_->setText(kSixteen);
    QSignalSpy changed(edit_, &QLineEdit::textChanged);
    // setText leaves the cursor at the end, so the digits follow the 16 letters and the first four
    // fit.
    Insert(way, "0123456789");
    QCOMPARE(edit_->text(), kSixteen + "0123");
    QVERIFY(!changed.isEmpty());
    // Typing changes the text once per character, other ways perhaps only once, so just the last
    // signal is compared.
    QCOMPARE(changed.last().first().toString(), kSixteen + "0123");

    // Full: nothing more goes in, whichever way.
    changed.clear();
    Insert(way, "xyz");
    QCOMPARE(edit_->text(), kSixteen + "0123");
    QCOMPARE(changed.size(), 0);
}

void TestLabeledEdit::lineBreaksBecomeSpacesEveryWayIn_data() {
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("inserted");
    QTest::addColumn<QString>("expected");
    for (const QString& way : PastingWays()) {
        const auto row = [&way](const char* name) -> QTestData& {
            return QTest::addRow("%s, %s", qPrintable(way), name);
        };
        // CR and LF together make one space, not two.
        row("CR LF") << way << "Cave\r\nTwo"
                     << "xCave Two";
        row("LF, CR") << way << "a\nb\rc"
                      << "xa b c";
        // Each line end gives its own space; spaces in a row are not merged.
        row("two line ends") << way << "a\r\n\r\nb"
                             << "xa  b";
        // U+2028 and U+2029 lie outside Latin-1, which this field insists on, yet they are taken:
        // line breaks are replaced before characters are checked.
        row("separators") << way << u"a\u2028b\u2029c\u0085d\ve\ff"_s << "xa b c d e f";
        // Made one line first, then cut to fit.
        row("cut to fit") << way << "0123456789\n0123456789"
                          << "x0123456789 01234567";
    }
    QTest::newRow("typing, line separator") << "typing" << u"a\u2028b"_s << "xa b";
}

void TestLabeledEdit::lineBreaksBecomeSpacesEveryWayIn() {
    QFETCH(QString, way);
    QFETCH(QString, inserted);
    QFETCH(QString, expected);
    edit_->setText("x");
    edit_->end(false);
    QSignalSpy refused(edit_, &TLabeledEdit::Refused);
    Insert(way, inserted);
    QCOMPARE(edit_->text(), expected);
    // Replacing line breaks or cutting the text does not count as a refusal.
    QCOMPARE(refused.size(), 0);
}

void TestLabeledEdit::textOutsideLatin1IsRefusedWholeWithABeep_data() {
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("inserted");
    QTest::addColumn<QString>("expected");  // empty: refused
    for (const QString& way : QStringList{"typing"} + PastingWays()) {
        const auto row = [&way](const char* name) -> QTestData& {
            return QTest::addRow("%s, %s", qPrintable(way), name);
        };
        row("euro sign") << way << u"\u20AC"_s << QString();
        row("Latin-1 taken") << way << u"\u00E9\u00FF\u00A0"_s << u"x\u00E9\u00FF\u00A0"_s;
        // Not for typing: there the allowed characters before the forbidden one would go in,
        // giving "xa" rather than "x".
        if (way != "typing") {
            row("one in many") << way << u"Caf\u00E9 \u65E5\u672C"_s << QString();
            row("surrogate pair") << way << u"a\U0001F600"_s << QString();
            // NUL is refused although its code is within Latin-1's range.
            row("NUL") << way << QString(QChar(0)) + "b" << QString();
            row("line break and euro") << way << u"a\nb\u20AC"_s << QString();
        }
    }
}

void TestLabeledEdit::textOutsideLatin1IsRefusedWholeWithABeep() {
    QFETCH(QString, way);
    QFETCH(QString, inserted);
    QFETCH(QString, expected);
    edit_->setText("x");
    edit_->end(false);
    QSignalSpy refused(edit_, &TLabeledEdit::Refused);
    QSignalSpy changed(edit_, &QLineEdit::textChanged);
    Insert(way, inserted);
    if (expected.isEmpty()) {
        QCOMPARE(edit_->text(), QString("x"));
        // One refusal for the whole text, however many characters in it are forbidden.
        QCOMPARE(refused.size(), 1);
        QCOMPARE(changed.size(), 0);
    } else {
        QCOMPARE(edit_->text(), expected);
        QCOMPARE(refused.size(), 0);
    }
}

// A character set of its own (Windows-1252's, say): the rule decides, not Latin-1.
void TestLabeledEdit::textTheCharacterRuleRefusesIsRefusedWhole_data() {
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("inserted");
    QTest::addColumn<QString>("expected");  // empty: refused
    for (const QString& way : QStringList{"typing"} + PastingWays()) {
        const auto row = [&way](const char* name) -> QTestData& {
            return QTest::addRow("%s, %s", qPrintable(way), name);
        };
        row("taken beyond Latin-1") << way << u"a\u2019\u20AC"_s << u"xa\u2019\u20AC"_s;
        // Allowed by the Latin-1 setting but missing from the rule, so it shows which of the two
        // decides.
        row("Latin-1 the rule lacks") << way << u"\u00E9"_s << QString();
        if (way != "typing") {
            row("one in many") << way << u"aa\u00E9a"_s << QString();
            row("a control character the rule takes") << way << u"a\u0081"_s << u"xa\u0081"_s;
        }
    }
}

void TestLabeledEdit::textTheCharacterRuleRefusesIsRefusedWhole() {
    QFETCH(QString, way);
    QFETCH(QString, inserted);
    QFETCH(QString, expected);
    // Switched off so that the rule alone decides; two of the characters it takes are beyond
    // Latin-1.
    edit_->SetLatin1Only(false);
    // Asked about one UTF-16 unit at a time.
    edit_->SetCharacterRule(
        [](char16_t c) { return QStringView(u"xa\u2019\u20AC\u0081").contains(QChar(c)); });
    edit_->setText("x");
    edit_->end(false);
    QSignalSpy refused(edit_, &TLabeledEdit::Refused);
    Insert(way, inserted);
    QCOMPARE(edit_->text(), expected.isEmpty() ? QString("x") : expected);
    QCOMPARE(refused.size(), expected.isEmpty() ? 1 : 0);
}

void TestLabeledEdit::textFromCodeIsKeptWholeAndOnlyShrinks() {
    // As it stands, characters the user could not put in included.
    const QString fromFile = kThirty + u"\u0085\t\u00FF"_s;
    // 33 characters, with a tab and U+0085 among them, all kept: neither the limit nor the
    // character checks apply to setText.
    edit_->setText(fromFile);
    QCOMPARE(edit_->text(), fromFile);
    edit_->setText(kThirty);
    QCOMPARE(edit_->text(), kThirty);

    edit_->end(false);
    // An x is an allowed character, so only the length can keep it out.
    for (const char* way : {"typing", "paste", "drop", "input method"}) {
        Insert(way, "x");
        QCOMPARE(edit_->text(), kThirty);
    }
    // Deleting works; a character fits again only below the limit.
    QTest::keyClick(edit_, Qt::Key_Home);
    QTest::keyClick(edit_, Qt::Key_Delete);
    QCOMPARE(edit_->text(), kThirty.mid(1));
    edit_->end(false);
    // Delete left 29, and nine more bring the text down to exactly 20, where there is still no
    // room.
    for (int i = 0; i < 9; ++i) {
        QTest::keyClick(edit_, Qt::Key_Backspace);
    }
    QCOMPARE(edit_->text().size(), 20);
    QTest::keyClicks(edit_, "x");
    QCOMPARE(edit_->text().size(), 20);
    QTest::keyClick(edit_, Qt::Key_Backspace);
    // From 19, the x fits and the y does not.
    QTest::keyClicks(edit_, "xy");
    QCOMPARE(edit_->text(), kThirty.mid(1, 19) + "x");
}

void TestLabeledEdit::pasteReplacesTheSelection() {
    edit_->setText(kSixteen);
    edit_->setSelection(2, 6);  // "cdefgh" gives room for 10
    QGuiApplication::clipboard()->setText("0123456789ABCDEF");
    // Ten letters stay, so ten of the clipboard's 16 characters go in. Room counted before the
    // selection was removed would be four.
    edit_->Paste();
    QCOMPARE(edit_->text(), QString("ab0123456789ijklmnop"));
}

void TestLabeledEdit::windowShortcutsWinOverTheField() {
    QSignalSpy pasted(paste_, &QAction::triggered);
    edit_->setText("kept");
    QGuiApplication::clipboard()->setText("clipboard");
    // Sent to the window rather than the field, so Qt routes the key as it does one from the
    // keyboard.
    QTest::keyClick(window_->windowHandle(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(pasted.size(), 1);
    QCOMPARE(edit_->text(), QString("kept"));
}

void TestLabeledEdit::labelIsTheEditsBuddy() {
    QLabel* label = edit_->EditLabel();
    // A second call must hand back the same label, not make another.
    QCOMPARE(edit_->EditLabel(), label);
    QCOMPARE(label->buddy(), edit_);
    // The label is a child of the window, not of the field, so the field has to delete it itself.
    QCOMPARE(label->parentWidget(), window_);
    QSignalSpy destroyed(label, &QObject::destroyed);
    // The window forgets a child deleted early, so cleanup does not delete it twice. The label
    // must be gone at once, as no event loop runs before the check.
    delete edit_;
    QCOMPARE(destroyed.size(), 1);
}

QTEST_MAIN(TestLabeledEdit)
#include "test_labelededit.moc"
