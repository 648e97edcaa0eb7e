/*
 * Drives a TSpinEdit with simulated keys, mouse, input method, timer and wheel events, and checks
 * the values it reports and the text it shows. Qt Test runs init and cleanup around every test
 * function and every data row, so each starts with a new window, the value 40 and an empty report
 * list. A lambda connected to Changed appends Value() to reported_, and the tests compare that
 * list with the exact sequence they expect. Table-driven tests take their rows from the function
 * with the same name plus _data, and Run turns the step strings of a row into events.
 */
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTimerEvent>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "widgets/SpinEdit.h"

using lodeforge::TSpinEdit;

// A window with the field (20..1000) between two plain line edits, and a Ctrl+C action.
class TestSpinEdit : public QObject {
    Q_OBJECT
  private slots:
    // Qt Test finds these slots by name: init and cleanup wrap each test, and a _data slot feeds
    // the test named before the suffix, so the two have to be renamed together.
    void init();
    void cleanup();
    void keystrokesReportValues_data();
    void keystrokesReportValues();
    void setValueClampsAndReportsRealChangesOnly_data();
    void setValueClampsAndReportsRealChangesOnly();
    void valueReadsHexAndCountsUnreadableAsMin();
    void pasteIsTakenUnchanged();
    void buttonClickStepsOnceAndFocusesTheField();
    void heldButtonRepeats();
    void enteringSelectsAllExceptByClickingTheText_data();
    void enteringSelectsAllExceptByClickingTheText();
    void windowShortcutsWinOverTheField();

    void noStepOnTheWheelOrPageUpAndDown();
    void oneTabStopThatAssistiveTechnologyReadsAsASpinBox();

  private:
    void Run(const QStringList& steps);
    // The centre of the up (+1) or down (-1) button, in the field's coordinates.
    QPoint Centre(int direction) const { return spin_->StepButtonRect(direction).center(); }

    // Parent of the widgets and the action below. After cleanup these pointers dangle until the
    // next init sets them again.
    QWidget* window_ = nullptr;
    QLineEdit* before_ = nullptr;
    TSpinEdit* spin_ = nullptr;
    QLineEdit* after_ = nullptr;
    QAction* copy_ = nullptr;
    // A test that first sets up other text clears this list afterwards, so that what it holds
    // comes from the steps under test.
    QList<int> reported_;  // Value() at each Changed
};

void TestSpinEdit::init() {
    window_ = new QWidget;
    auto* layout = new QVBoxLayout(window_);
    before_ = new QLineEdit(window_);
    spin_ = new TSpinEdit(window_);
    after_ = new QLineEdit(window_);
    layout->addWidget(before_);
    layout->addWidget(spin_);
    layout->addWidget(after_);
    copy_ = new QAction("Copy", window_);
    copy_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    // The action sits in no menu; adding it to the window is what makes its shortcut work while
    // that window is active.
    window_->addAction(copy_);

    // The limits come before the value, so that 40 is set against the range the tests use.
    spin_->SetMinValue(20);
    spin_->SetMaxValue(1000);
    spin_->SetValue(40);
    // The test object lives through all tests, so values from the previous one have to go.
    // Connecting after SetValue keeps this setup out of the list.
    reported_.clear();
    connect(spin_, &TSpinEdit::Changed, this, [this] { reported_.append(spin_->Value()); });

    window_->show();
    window_->activateWindow();
    // Focus and shortcuts work only in an active window. If activation fails, init fails and Qt
    // Test skips the test instead of running it without focus.
    QVERIFY(QTest::qWaitForWindowActive(window_));
    // Focus starts in the edit before the field, so that one Tab enters the field.
    before_->setFocus();
}

void TestSpinEdit::cleanup() {
    // Deletes the edits, the field and the action as children of the window; the connection to
    // Changed ends with its sender.
    delete window_;
}

// Steps: "tab" (Tab from the edit before), "click-out" (click the edit after), "tab-out",
// "type:TEXT" (ASCII keys), "key:C" (the key of a keyboard layout that types the character C),
// "compose:TEXT" and "commit:TEXT" (an input method shows TEXT
// while composing it, commits TEXT), "up", "down", "delete", "return".
void TestSpinEdit::Run(const QStringList& steps) {
    QLineEdit* edit = spin_->LineEdit();
    QWidget* field = spin_;  // keys and input go to the focused field, as a keyboard sends them
    for (const QString& step : steps) {
        if (step == "tab") {
            QTest::keyClick(before_, Qt::Key_Tab);
            // The focus widget is spin_ itself, as
            // oneTabStopThatAssistiveTechnologyReadsAsASpinBox checks. This still holds because
            // hasFocus follows the focus proxy of the inner edit.
            QVERIFY(edit->hasFocus());
        } else if (step == "tab-out") {
            QTest::keyClick(field, Qt::Key_Tab);
            QVERIFY(after_->hasFocus());
        } else if (step == "click-out") {
            QTest::mouseClick(after_, Qt::LeftButton);
            QVERIFY(after_->hasFocus());
        } else if (step.startsWith("type:")) {
            QTest::keyClicks(field, step.mid(5));
        } else if (step.startsWith("key:")) {
            const QString text = step.mid(4);
            // Sends the character as the text of the event next to a key code made from it, which
            // keyClicks cannot do for characters outside ASCII. "key:7" sends code 0x37 with the
            // text "7".
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key(text.at(0).toUpper().unicode()), text,
                                Qt::NoModifier);
        } else if (step.startsWith("compose:")) {
            // Carries preedit text and no commit string, so nothing is entered yet.
            QInputMethodEvent composing(step.mid(8), {});
            QApplication::sendEvent(field, &composing);
        } else if (step.startsWith("commit:")) {
            // An empty preedit with a commit string ends the composition and enters the text in
            // one event.
            QInputMethodEvent committed;
            committed.setCommitString(step.mid(7));
            QApplication::sendEvent(field, &committed);
        } else if (step == "up") {
            QTest::keyClick(field, Qt::Key_Up);
        } else if (step == "down") {
            QTest::keyClick(field, Qt::Key_Down);
        } else if (step == "delete") {
            QTest::keyClick(field, Qt::Key_Delete);
        } else if (step == "return") {
            QTest::keyClick(field, Qt::Key_Return);
        } else {
            QFAIL(qPrintable("unknown step " + step));
        }
    }
}

// "values" is the full list of reports in order, so an extra, missing or repeated Changed fails
// the row just as a wrong number does.
void TestSpinEdit::keystrokesReportValues_data() {
    QTest::addColumn<QString>("initialText");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QList<int>>("values");
    QTest::addColumn<QString>("finalText");

    const QString point = QLocale().decimalPoint();
    // Tab selects the 40, so the 5 replaces it: the text goes "5", then "50".
    QTest::newRow("typing replaces the selected text")
        << "40" << QStringList{"tab", "type:50"} << QList<int>{5, 50} << "50";
    // Nothing is clamped while typing, or 1500 could not show up in the list. Leaving the field
    // clamps it and reports 1000 once more.
    QTest::newRow("too large, clamped on leaving")
        << "40" << QStringList{"tab", "type:1500", "click-out"}
        << QList<int>{1, 15, 150, 1500, 1000} << "1000";
    QTest::newRow("too small, clamped on leaving")
        << "40" << QStringList{"tab", "type:5", "tab-out"} << QList<int>{5, 20} << "20";
    // Delete removes the selected text, and empty text reads as the minimum, 20. Leaving does not
    // write that 20 into the field, so there is no second report.
    QTest::newRow("emptied field reads min and stays empty")
        << "40" << QStringList{"tab", "delete", "tab-out"} << QList<int>{20} << "";
    // "-" alone is no number and reads 20, "-5" reads -5, and leaving clamps to 20 again.
    QTest::newRow("lone sign reads min, negative passes while typing")
        << "40" << QStringList{"tab", "type:-5", "tab-out"} << QList<int>{20, -5, 20} << "20";
    // "4" reads 4, but "4" with the separator is no whole number and reads 20. The separator comes
    // from the locale the test runs in.
    QTest::newRow("decimal separator taken, unreadable text kept on leaving")
        << "40" << QStringList{"tab", "type:4" + point, "tab-out"} << QList<int>{4, 20}
        << "4" + point;
    // 0x28 is 2 * 16 + 8 = 40, which is in range, so leaving does not rewrite it in decimal.
    QTest::newRow("readable in-range text kept as typed")
        << "0x28" << QStringList{"tab", "tab-out"} << QList<int>{} << "0x28";
    // The whole text is selected here, so a refused key must not delete the selection either. "$"
    // cannot be typed, although text holding it is read as hex.
    QTest::newRow("letters, space and Enter refused")
        << "40" << QStringList{"tab", "type:a $", "return"} << QList<int>{} << "40";
    // Digits of other scripts read as no number: they are refused like letters.
    QTest::newRow("Arabic-Indic, full-width and Devanagari digits refused")
        << "40" << QStringList{"tab", "key:\u0663", "key:\uFF13", "key:\u0969"} << QList<int>{}
        << "40";
    QTest::newRow("ASCII digit typed on a non-Latin layout taken")
        << "40" << QStringList{"tab", "key:7"} << QList<int>{7} << "7";
    // The "-" replaces the selected 40 and reads 20; "12" then follows it. The field is not left,
    // so -12 stays unclamped.
    QTest::newRow("input method commits of digits and signs taken")
        << "40" << QStringList{"tab", "commit:-", "commit:12"} << QList<int>{20, -12} << "-12";
    // "1x" is refused as a whole: its digit is not picked out.
    QTest::newRow("input method commits of other text refused")
        << "40" << QStringList{"tab", "commit:\u0663", "commit:1x", "commit:\uFF11"} << QList<int>{}
        << "40";
    // Had composing dropped the selection, the 5 would join the 40 instead of replacing it.
    QTest::newRow("input method composing other text leaves the selection")
        << "40" << QStringList{"tab", "compose:\uFF11", "commit:\uFF11", "type:5"} << QList<int>{5}
        << "5";
    QTest::newRow("up at max changes nothing")
        << "1000" << QStringList{"tab", "up"} << QList<int>{} << "1000";
    // A step from outside the range lands on the nearer limit: 5 goes to 20, not to 6, and in the
    // next row 1500 goes to 1000, not to 1499.
    QTest::newRow("up below min steps to min")
        << "5" << QStringList{"tab", "up"} << QList<int>{20} << "20";
    QTest::newRow("down above max steps to max")
        << "1500" << QStringList{"tab", "down"} << QList<int>{1000} << "1000";
    QTest::newRow("up and down step by one")
        << "40" << QStringList{"tab", "up", "up", "down"} << QList<int>{41, 42, 41} << "41";
    // $1F is 1 * 16 + 15 = 31; the step writes the result in decimal.
    QTest::newRow("up from hex text")
        << "$1F" << QStringList{"tab", "up"} << QList<int>{32} << "32";
    QTest::newRow("down at min changes nothing")
        << "20" << QStringList{"tab", "down"} << QList<int>{} << "20";
}

void TestSpinEdit::keystrokesReportValues() {
    QFETCH(QString, initialText);
    QFETCH(QStringList, steps);
    QFETCH(QList<int>, values);
    QFETCH(QString, finalText);

    // Set on the inner edit, past SetValue, so that a row can start from text that SetValue would
    // clamp or write differently.
    spin_->LineEdit()->setText(initialText);
    reported_.clear();
    Run(steps);
    QCOMPARE(reported_, values);
    QCOMPARE(spin_->Text(), finalText);
}

void TestSpinEdit::setValueClampsAndReportsRealChangesOnly_data() {
    QTest::addColumn<QString>("initialText");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("changes");

    QTest::newRow("same text") << "40" << 40 << "40" << 0;
    QTest::newRow("new text") << "40" << 41 << "41" << 1;
    QTest::newRow("below min") << "40" << 10 << "20" << 1;
    // 10 is clamped to 20 before it is compared with what is shown, so nothing changes and nothing
    // is reported.
    QTest::newRow("below min, min shown already") << "20" << 10 << "20" << 0;
    QTest::newRow("above max") << "40" << 5000 << "1000" << 1;
    // Both texts read 40, yet Changed is expected: it follows the text, not the number.
    QTest::newRow("same value, other text") << "+40" << 40 << "40" << 1;
}

void TestSpinEdit::setValueClampsAndReportsRealChangesOnly() {
    QFETCH(QString, initialText);
    QFETCH(int, value);
    QFETCH(QString, text);
    QFETCH(int, changes);

    spin_->LineEdit()->setText(initialText);
    reported_.clear();
    spin_->SetValue(value);
    QCOMPARE(spin_->Text(), text);
    QCOMPARE(reported_.size(), changes);
}

void TestSpinEdit::valueReadsHexAndCountsUnreadableAsMin() {
    // Readable numbers come back unclamped, such as -7 and 1500 with limits of 20 and 1000. The
    // last entry does not fit an int and counts as unreadable, like the empty text.
    const std::pair<QString, int> cases[] = {
        {"$1F", 31}, {"  0x10", 16}, {"-7", -7},  {"1500", 1500},
        {"", 20},    {"12a", 20},    {"4.5", 20}, {"99999999999", 20},
    };
    for (const auto& [text, value] : cases) {
        spin_->LineEdit()->setText(text);
        QCOMPARE(spin_->Value(), value);
    }
}

void TestSpinEdit::pasteIsTakenUnchanged() {
    QGuiApplication::clipboard()->setText("x12 and more");
    QLineEdit* edit = spin_->LineEdit();
    edit->selectAll();
    edit->paste();  // what the context menu's Paste runs
    QCOMPARE(spin_->Text(), QString("x12 and more"));
    // Pasting skips the filter that refuses typed letters. The text is no number, so it reads as
    // the minimum, and the whole paste gives one report.
    QCOMPARE(reported_, QList<int>{20});

    QGuiApplication::clipboard()->setText("x12");
    edit->selectAll();
    edit->paste();
    // A leading "x" marks hex as well: x12 is 1 * 16 + 2 = 18.
    QCOMPARE(reported_, (QList<int>{20, 18}));
}

void TestSpinEdit::buttonClickStepsOnceAndFocusesTheField() {
    // Without this the focus check after the click would prove nothing.
    QVERIFY(before_->hasFocus());
    QTest::mouseClick(spin_, Qt::LeftButton, {}, Centre(+1));
    QVERIFY(spin_->LineEdit()->hasFocus());
    QCOMPARE(reported_, QList<int>{41});

    QTest::mouseClick(spin_, Qt::LeftButton, {}, Centre(-1));
    QTest::mouseClick(spin_, Qt::LeftButton, {}, Centre(-1));
    QCOMPARE(reported_, (QList<int>{41, 40, 39}));
    QCOMPARE(spin_->Text(), QString("39"));

    // Released away from the button: no step.
    QTest::mousePress(spin_, Qt::LeftButton, {}, Centre(+1));
    QTest::mouseRelease(spin_, Qt::LeftButton, {}, QPoint(-20, -20));
    // Still the three reports of the clicks above.
    QCOMPARE(reported_.size(), 3);
}

// The held button's steps, counted by delivering the repeat timer's events by hand: no event
// loop runs in between, so the real clock adds none.
void TestSpinEdit::heldButtonRepeats() {
    // Found by object name, so renaming the timer in the widget breaks this test.
    auto* repeat = spin_->findChild<QTimer*>(QStringLiteral("stepRepeat"));
    QVERIFY(repeat != nullptr);
    const auto fire = [repeat] {
        // QTimer ignores an event whose id is not its own, and a change of interval restarts it
        // under a new id. The id is therefore read anew on each call.
        QTimerEvent tick(repeat->timerId());
        QCoreApplication::sendEvent(repeat, &tick);
    };

    QTest::mousePress(spin_, Qt::LeftButton, {}, Centre(+1));
    QVERIFY(reported_.isEmpty());  // no step on the press itself
    QVERIFY(repeat->isActive());
    // The first wait is 400 ms; the first tick shortens it to 100 ms.
    QCOMPARE(repeat->interval(), 400);
    fire();
    QCOMPARE(reported_, QList<int>{41});
    QCOMPARE(repeat->interval(), 100);
    // One tick after 400 ms and five more 100 ms apart make 400 + 5 * 100 = 900 ms and six steps,
    // 41 to 46.
    for (int i = 0; i < 5; ++i) {
        fire();
        QCOMPARE(repeat->interval(), 100);
    }
    QCOMPARE(reported_, (QList<int>{41, 42, 43, 44, 45, 46}));
    // Held for 900 ms: 6 steps so far, then one on release over the button.
    QTest::mouseRelease(spin_, Qt::LeftButton, {}, Centre(+1));
    QCOMPARE(reported_.size(), 7);
    QCOMPARE(spin_->Text(), QStringLiteral("47"));
    QVERIFY(!repeat->isActive());

    // The other button counts down; sliding off it stops the repeats and gives no release step.
    reported_.clear();
    QTest::mousePress(spin_, Qt::LeftButton, {}, Centre(-1));
    QCOMPARE(repeat->interval(), 400);
    fire();
    fire();
    QTest::mouseMove(spin_, QPoint(-20, -20));
    QVERIFY(!repeat->isActive());
    QTest::mouseRelease(spin_, Qt::LeftButton, {}, QPoint(-20, -20));
    // Two ticks down from 47 and nothing for the release.
    QCOMPARE(reported_, (QList<int>{46, 45}));
}

void TestSpinEdit::enteringSelectsAllExceptByClickingTheText_data() {
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("allSelected");
    QTest::newRow("tab") << "tab" << true;
    QTest::newRow("backtab") << "backtab" << true;
    QTest::newRow("setFocus by code") << "code" << true;
    QTest::newRow("button press") << "button" << true;
    QTest::newRow("click into the text") << "click" << false;
}

void TestSpinEdit::enteringSelectsAllExceptByClickingTheText() {
    QFETCH(QString, way);
    QFETCH(bool, allSelected);
    spin_->LineEdit()->setText("123");
    QLineEdit* edit = spin_->LineEdit();
    if (way == "tab") {
        QTest::keyClick(before_, Qt::Key_Tab);
    } else if (way == "backtab") {
        after_->setFocus();
        QTest::keyClick(after_, Qt::Key_Backtab, Qt::ShiftModifier);
    } else if (way == "code") {
        spin_->setFocus();
    } else if (way == "button") {
        // Only a press: a release over the button would step to 124, and the selected text would
        // no longer be "123". The release follows after the checks.
        QTest::mousePress(spin_, Qt::LeftButton, {}, Centre(+1));
    } else {
        QTest::mouseClick(edit, Qt::LeftButton);
    }
    QVERIFY(edit->hasFocus());
    QCOMPARE(edit->selectedText() == "123", allSelected);
    if (way == "button") {
        QTest::mouseRelease(spin_, Qt::LeftButton, {}, Centre(+1));
    }
}

void TestSpinEdit::windowShortcutsWinOverTheField() {
    QSignalSpy copied(copy_, &QAction::triggered);
    QTest::keyClick(before_, Qt::Key_Tab);
    // Sent to the window, so that Qt decides who gets the key. A line edit normally claims Ctrl+C
    // for itself through the shortcut override event; the single trigger shows that the field lets
    // it pass.
    QTest::keyClick(window_->windowHandle(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(copied.size(), 1);
    // Ctrl+A is no window shortcut here: the field still takes it.
    spin_->LineEdit()->deselect();
    // Entering by Tab had selected the text already, so it was deselected first to make this
    // selection the work of Ctrl+A.
    QTest::keyClick(window_->windowHandle(), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(spin_->LineEdit()->selectedText(), QString("40"));
    QCOMPARE(spin_->Text(), QString("40"));
}

void TestSpinEdit::noStepOnTheWheelOrPageUpAndDown() {
    // The field has the focus, so a missing step cannot be put down to that.
    QTest::keyClick(before_, Qt::Key_Tab);
    // An angle delta of 120 is one notch of a common wheel, turned upwards.
    QWheelEvent wheel(QPointF(10, 10), spin_->mapToGlobal(QPointF(10, 10)), QPoint(),
                      QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(spin_, &wheel);
    QVERIFY(!wheel.isAccepted());  // it goes on to what holds the field
    QTest::keyClick(spin_, Qt::Key_PageUp);
    QTest::keyClick(spin_, Qt::Key_PageDown);
    QCOMPARE(reported_, QList<int>{});
    QCOMPARE(spin_->Text(), QString("40"));
}

void TestSpinEdit::oneTabStopThatAssistiveTechnologyReadsAsASpinBox() {
    QTest::keyClick(before_, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(spin_));
    QTest::keyClick(spin_, Qt::Key_Tab);
    // One Tab leads straight to the next edit, so the inner line edit is no tab stop of its own.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(after_));
    QAccessibleInterface* field = QAccessible::queryAccessibleInterface(spin_);
    QVERIFY(field != nullptr);
    QCOMPARE(field->role(), QAccessible::SpinBox);
    QVERIFY(field->valueInterface() != nullptr);
    QCOMPARE(field->valueInterface()->currentValue().toInt(), 40);
    spin_->SetValue(55);
    // The same interface is asked again, so it has to read the current value rather than keep the
    // one from its creation.
    QCOMPARE(field->valueInterface()->currentValue().toInt(), 55);
}

// Supplies main with a QApplication. The moc file is included below because the Q_OBJECT class is
// defined in this source file.
QTEST_MAIN(TestSpinEdit)
#include "test_spinedit.moc"
