// The properties panel: the width and height fields resize the level on every change of their
// text, the title's typing limit, the choosers.
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "EditorTestSupport.h"
#include "widgets/LabeledEdit.h"
#include "widgets/SpinEdit.h"

using namespace lodeforge;
using namespace lodeforge::testkit;

namespace {
// Counts the focus-out events a widget receives.
struct FocusOutCounter : QObject {
    explicit FocusOutCounter(QObject* watched) { watched->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        count += event->type() == QEvent::FocusOut;
        return false;
    }
    int count = 0;
};
}  // namespace

class PropertiesPanelTest : public QObject {
    Q_OBJECT
  private slots:
    void init() {
        editor = StartEditor();
        columnCounts.clear();
        connect(editor->seWidth, &TSpinEdit::Changed, this,
                [this] { columnCounts << editor->dgLevel->ColCount(); });
        connect(editor->seHeight, &TSpinEdit::Changed, this,
                [this] { rowCounts << editor->dgLevel->RowCount(); });
    }
    void cleanup() {
        editor.reset();
        columnCounts.clear();
        rowCounts.clear();
    }

    // Keys typed into a field after tabbing into it (which selects its text), then the focus
    // moving to the grid; the counts the level's grid view took after each change.
    void everyChangeOfTheTextResizesTheLevel_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QList<int>>("counts");
        QTest::addColumn<QString>("shown");
        QTest::newRow("5 0") << "width"
                             << "50" << QList<int>{5, 50} << "50";
        QTest::newRow("1500") << "height"
                              << "1500" << QList<int>{1, 15, 150, 1500, 1000} << "1000";
        QTest::newRow("5 then leave") << "width"
                                      << "5" << QList<int>{5, 20} << "20";
        QTest::newRow("hex is typed only by pasting") << "width"
                                                      << "$1F" << QList<int>{1, 20} << "20";
        QTest::newRow("65536 is ignored")
            << "width"
            << "65536" << QList<int>{6, 65, 655, 6553, 6553, 1000} << "1000";
        QTest::newRow("letter refused") << "width"
                                        << "4q" << QList<int>{4, 20} << "20";
    }
    void everyChangeOfTheTextResizesTheLevel() {
        QFETCH(QString, field);
        QFETCH(QString, keys);
        QFETCH(QList<int>, counts);
        QFETCH(QString, shown);
        TSpinEdit* spin = field == "width" ? editor->seWidth : editor->seHeight;
        QList<int>& seen = field == "width" ? columnCounts : rowCounts;
        spin->LineEdit()->setFocus(Qt::TabFocusReason);
        QCOMPARE(spin->LineEdit()->selectedText(), QStringLiteral("40"));
        Type(*editor, keys);
        editor->dgLevel->setFocus(Qt::MouseFocusReason);
        QCOMPARE(seen, counts);
        QCOMPARE(spin->Text(), shown);
        const TLevelGrid& level = editor->Level();
        QVERIFY(level.ColumnCount() >= editor->dgLevel->ColCount());
        QVERIFY(level.StoredHeight() >= editor->dgLevel->RowCount());
        QVERIFY(level.ColumnCount() <= 6553);
    }

    // A size the cell cap refuses leaves the grid at the last size taken while the user types,
    // and the status bar says why; once the focus moves on (or a save settles it), the grid and
    // the field are back at the size the level had when the field's editing began, never at a
    // value half-typed on the way, and the saved file holds what the grid shows.
    void aRefusedSizeIsShownAsTheSizeTheGridKept_data() {
        QTest::addColumn<QString>("first");  // typed into this field, which is then left
        QTest::addColumn<QString>("firstKeys");
        QTest::addColumn<QString>("keys");  // then typed into the other field
        QTest::addColumn<int>("kept");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<bool>("saveWhileTyping");
        for (const bool save : {false, true}) {
            const char* how = save ? ", saved while typing" : ", then left";
            QTest::addRow("height 65535, width 300%s", how)
                << "height"
                << "65535"
                << "300" << 30 << "Width 300 refused: the level can hold at most 16,777,216 cells"
                << save;
            QTest::addRow("width 65535, height 1000%s", how)
                << "width"
                << "65535"
                << "1000" << 100
                << "Height 1,000 refused: the level can hold at most 16,777,216 cells" << save;
        }
    }
    void aRefusedSizeIsShownAsTheSizeTheGridKept() {
        QFETCH(QString, first);
        QFETCH(QString, firstKeys);
        QFETCH(QString, keys);
        QFETCH(int, kept);
        QFETCH(QString, notice);
        QFETCH(bool, saveWhileTyping);
        const QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("capped.txt"));
        editor->SaveMap(path);
        const int begun = NewLevelSize;  // the other field's size before it was edited
        TSpinEdit* leftField = first == "width" ? editor->seWidth : editor->seHeight;
        TSpinEdit* field = first == "width" ? editor->seHeight : editor->seWidth;
        const auto count = [&] {
            return first == "width" ? editor->dgLevel->RowCount() : editor->dgLevel->ColCount();
        };
        leftField->LineEdit()->setFocus(Qt::TabFocusReason);
        Type(*editor, firstKeys);
        field->LineEdit()->setFocus(Qt::TabFocusReason);  // the first settles at 1000
        QCOMPARE(leftField->Text(), QStringLiteral("1000"));
        Type(*editor, keys);
        QCOMPARE(field->Text(), keys);  // while typing the field shows what was typed
        QCOMPARE(count(), kept);
        QCOMPARE(editor->stNotice->text(), notice);
        if (saveWhileTyping) {
            Press(*editor, Qt::Key_S, Qt::ControlModifier);
        } else {
            editor->dgLevel->setFocus(Qt::MouseFocusReason);
        }
        QCOMPARE(field->Text(), QString::number(begun));
        QCOMPARE(count(), begun);
        editor->SaveMap(path);
        const QList<QByteArray> lines = ReadAll(path).split('\n');
        const qsizetype mapLines = lines.size() - 1 - 4;  // after the last CR LF, nothing
        QCOMPARE(first == "width" ? mapLines : lines[4].size() - 1, begun);
        QVERIFY(SavedDifference(*editor, path).isEmpty());
    }

    void pastedTextIsTakenAsItIsAndReadWithItsHexPrefix() {
        QApplication::clipboard()->setText(QStringLiteral("$1F"));
        editor->seWidth->LineEdit()->selectAll();
        editor->seWidth->LineEdit()->paste();  // what the field's context menu does
        QCOMPARE(columnCounts, QList<int>{31});
        editor->dgLevel->setFocus();
        QCOMPARE(editor->seWidth->Text(), QStringLiteral("$1F"));
        QCOMPARE(editor->LevelProperties().Width, 31);
    }

    void anEmptiedFieldReadsTwentyAndStaysEmpty() {
        editor->seHeight->LineEdit()->setFocus(Qt::TabFocusReason);
        Press(*editor, Qt::Key_Backspace);
        QCOMPARE(rowCounts, QList<int>{20});
        editor->dgLevel->setFocus();
        QCOMPARE(editor->seHeight->Text(), QString());
        QCOMPARE(editor->LevelProperties().Height, 20);
    }

    // The focus leaves the field for a while without moving to another control of the window:
    // the half-typed text stays (no clamp), and coming back selects nothing, so typing goes on.
    void aFieldLeftForAPopupAnotherWindowOrTheMenuBarKeepsItsHalfTypedText_data() {
        QTest::addColumn<QString>("away");
        QTest::newRow("its context menu") << "context menu";
        QTest::newRow("another window takes the activation") << "other window";
        QTest::newRow("the menu bar by the keyboard") << "menu bar";
    }
    void aFieldLeftForAPopupAnotherWindowOrTheMenuBarKeepsItsHalfTypedText() {
        QFETCH(QString, away);
        QLineEdit* edit = editor->seWidth->LineEdit();
        edit->setFocus(Qt::TabFocusReason);
        Type(*editor, QStringLiteral("15"));
        QCOMPARE(columnCounts, (QList<int>{1, 15}));

        FocusOutCounter focusOuts(editor->seWidth);  // the focus really went away meanwhile
        const auto closeThePopupLater = [&] {
            QTimer::singleShot(0, [&] {
                QWidget* popup = QApplication::activePopupWidget();
                QVERIFY(popup != nullptr);
                QTest::keyClick(popup, Qt::Key_Escape);
            });
        };
        // The offscreen platform leaves the activation with a closed popup; a window manager
        // hands it back.
        const auto activateTheEditorAgain = [&] {
            editor->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(editor.get()));
        };
        if (away == "context menu") {
            closeThePopupLater();
            const QPoint inEdit = edit->mapTo(editor.get(), edit->rect().center());
            QTest::mouseClick(editor->windowHandle(), Qt::RightButton, {}, inEdit);
            QTRY_VERIFY(QApplication::activePopupWidget() == nullptr);
            activateTheEditorAgain();
        } else if (away == "other window") {
            QWidget other;
            other.show();
            other.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&other));
            editor->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(editor.get()));
        } else {
            // Alt alone puts the menu bar in charge of the keyboard; Escape gives it back.
            QTest::keyClick(editor->windowHandle(), Qt::Key_Alt);
            QTest::keyRelease(editor->windowHandle(), Qt::Key_Alt);
            QVERIFY(editor->menuBar()->hasFocus());
            QTest::keyClick(editor->windowHandle(), Qt::Key_Escape);
        }
        QVERIFY(focusOuts.count > 0);
        QTRY_VERIFY(edit->hasFocus());
        QCOMPARE(edit->text(), QStringLiteral("15"));
        QCOMPARE(edit->selectedText(), QString());
        QCOMPARE(columnCounts, (QList<int>{1, 15}));
        Type(*editor, QStringLiteral("0"));
        QCOMPARE(edit->text(), QStringLiteral("150"));
        QCOMPARE(editor->dgLevel->ColCount(), 150);
    }

    void stepsStayInsideTheRange() {
        editor->seWidth->SetValue(1000);
        columnCounts.clear();
        editor->seWidth->LineEdit()->setFocus();
        Press(*editor, Qt::Key_Up);
        QCOMPARE(columnCounts, QList<int>{});
        editor->seWidth->LineEdit()->setText(QStringLiteral("5"));
        Press(*editor, Qt::Key_Up);
        QCOMPARE(editor->seWidth->Text(), QStringLiteral("20"));
        QCOMPARE(columnCounts, (QList<int>{5, 20}));
    }

    void settingAFieldFromTheProgramRunsTheChangeOnlyWhenItsTextChanges() {
        editor->seWidth->SetValue(40);
        QCOMPARE(columnCounts, QList<int>{});
        editor->seWidth->SetValue(10);
        QCOMPARE(columnCounts, QList<int>{20});
        editor->seWidth->SetValue(10);
        QCOMPARE(columnCounts, QList<int>{20});
    }

    void theTitleTakesTwentyTypedCharactersButKeepsLongerProgramText() {
        editor->leTitle->setFocus();
        Type(*editor, QStringLiteral("abcdefghijklmnopqrstuvwxyz"));
        QCOMPARE(editor->leTitle->text(), QStringLiteral("abcdefghijklmnopqrst"));
        const QString thirty(30, u'T');
        editor->leTitle->setText(thirty);
        QCOMPARE(editor->LevelProperties().Title, thirty.toStdString());
    }

    void choosersSetByTheProgramRaiseNoClickAndMayChooseNothing() {
        editor->cbTerrainType->setCurrentIndex(5);
        QCOMPARE(editor->LevelProperties().Terrain, -1);
        editor->cbWaterType->setCurrentIndex(1);
        QCOMPARE(editor->LevelProperties().WaterType, std::string("Murky"));
        // The terrain picture did not change: no click ran.
        QCOMPARE(editor->ilTiles.Render(0, TDrawingStyle::Normal),
                 editor->ilTerrain.Render(0, TDrawingStyle::Normal));
        // Nor does the click itself while no terrain is chosen; it fails nothing either.
        ExpectNoError([&] { RunCommand([&] { editor->cbTerrainTypeClick(); }); });
        QCOMPARE(editor->ilTiles.Render(0, TDrawingStyle::Normal),
                 editor->ilTerrain.Render(0, TDrawingStyle::Normal));
    }

    void choosingABackgroundOrWaterChangesNothingElse() {
        const TLevelGrid before = editor->Level();
        const bool undo = editor->miUndo->isEnabled();
        editor->cbWaterType->setFocus();
        Press(*editor, Qt::Key_Down);
        QCOMPARE(editor->cbWaterType->currentText(), QStringLiteral("Murky"));
        QCOMPARE(editor->Level(), before);
        QCOMPARE(editor->miUndo->isEnabled(), undo);
    }

  private:
    std::unique_ptr<TBrineholdEditor> editor;
    QList<int> columnCounts;
    QList<int> rowCounts;
};

LODEFORGE_WINDOW_TEST_MAIN(PropertiesPanelTest)
#include "test_properties_panel.moc"
