// Save and Save As through the window: after every Save a fresh editor opening the file shows
// what the window shows, and the file name follows only a save that succeeded.
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "EditorTestSupport.h"
#include "widgets/LabeledEdit.h"
#include "widgets/SpinEdit.h"

using namespace lodeforge;
using namespace lodeforge::testkit;
using namespace Qt::Literals::StringLiterals;

// Each test gets its own editor and temporary folder from init(), and works the editor through key
// presses, clicks and menu actions. The file dialog is never answered by hand: a callback records
// it in `dialogs` and returns `chosen`. A test therefore sets `chosen` before the command that may
// ask, and the length of `dialogs` tells afterwards whether it did ask. What was saved is judged
// both by raw bytes and by SavedDifference, where an empty string means that nothing differs.
class SavingTest : public QObject {
    Q_OBJECT
  private slots:
    void init() {
        editor = StartEditor();
        folder = std::make_unique<QTemporaryDir>();
        dialogs.clear();
        // Captures `this`, so `chosen` is read when the dialog is asked for, not when init() runs.
        // init() leaves `chosen` as it was, so a test must assign it before its first save.
        editor->RunFileDialog = [this](QFileDialog& dialog) -> std::optional<QString> {
            dialogs.push_back(&dialog);
            return chosen;
        };
    }
    // The editor goes first, while the folder that its file name points into still exists.
    void cleanup() {
        editor.reset();
        folder.reset();
    }

    // Pasted, dropped or committed line breaks become spaces in the field, so the title stays
    // the file's first line.
    void aLineBreakPutIntoTheTitleNeverReachesTheFile_data() {
        QTest::addColumn<QString>("way");
        // These strings select the branch in PutIntoTitle, where whatever is neither
        // "shift+insert" nor "drop" is sent as an input method commit.
        for (const char* way : {"shift+insert", "drop", "input method"}) {
            QTest::newRow(way) << way;
        }
    }
    void aLineBreakPutIntoTheTitleNeverReachesTheFile() {
        QFETCH(QString, way);
        SelectCells(*editor, 0, 0, 2, 0);
        DoubleClickTile(*editor, 1);
        ClickIntoTitle();
        // The pair \r\n becomes one space and U+2028, the Unicode line separator, another, which
        // gives "Cave Two !" with two spaces and not three.
        PutIntoTitle(way, u"Cave\r\nTwo\u2028!"_s);
        QCOMPARE(editor->leTitle->text(), u"Cave Two !"_s);
        chosen = Path("cave.txt");
        ExpectNoError([&] { Press(*editor, Qt::Key_S, Qt::ControlModifier); });
        QCOMPARE(FirstLine(*chosen), QByteArray("Cave Two !"));
        QCOMPARE(SavedDifference(*editor, *chosen), QString());
    }

    void aTitleCharacterOutsideWindows1252IsRefusedWithABeep() {
        ClickIntoTitle();
        Type(*editor, "Caf");
        QSignalSpy refused(editor->leTitle, &TLabeledEdit::Refused);
        PutIntoTitle("shift+insert", u"\u00E9 \u03A95"_s);  // refused whole
        QCOMPARE(editor->leTitle->text(), u"Caf"_s);
        PutIntoTitle("shift+insert", u"\u00E9"_s);
        QCOMPARE(editor->leTitle->text(), u"Caf\u00E9"_s);
        // Two pastes but one signal: the accepted é must not raise Refused.
        QCOMPARE(refused.size(), 1);
        chosen = Path("cafe.txt");
        ExpectNoError([&] { Press(*editor, Qt::Key_S, Qt::ControlModifier); });
        // One byte, E9, is é in Windows-1252; UTF-8 would have written two.
        QCOMPARE(FirstLine(*chosen), QByteArray("Caf\xE9"));
        QCOMPARE(SavedDifference(*editor, *chosen), QString());
    }

    // Text set by the program is not filtered; the save is the last guard.
    void aTitleTheFileCannotHoldIsNotWrittenAtAll() {
        // A good save comes first, so that the failing ones have a named file with known bytes to
        // leave alone.
        chosen = Path("old.txt");
        ExpectNoError([&] { Press(*editor, Qt::Key_S, Qt::ControlModifier); });
        const QByteArray old = ReadAll(*chosen);
        // Each message is only the beginning of the expected error. In the first two the line
        // break appears in it as a visible backslash and letter, hence the doubled backslash here.
        const std::pair<QString, QString> cases[] = {
            {u"Cave\nTwo"_s, u"The header line \"Cave\\n"_s},
            {u"Cave\r"_s, u"The header line \"Cave\\r"_s},
            {u"Caf\u00E9 \u03A95"_s, u"The title \"Caf\u00E9 \u03A95\" cannot be written"_s}};
        for (const auto& [title, message] : cases) {
            editor->leTitle->setText(title);
            // Once over the existing file and once to a new name: a refused title must neither
            // damage the one nor create the other.
            for (const QString& path : {*chosen, Path("new.txt")}) {
                const QString shown =
                    ErrorShownBy([&] { RunCommand([&] { editor->SaveMap(path); }); });
                QVERIFY2(shown.startsWith(message), qPrintable(shown));
            }
            QCOMPARE(ReadAll(*chosen), old);
            QVERIFY(!QFile::exists(Path("new.txt")));
            QCOMPARE(editor->FileName(), *chosen);
        }
    }

    // Whatever the field holds half-typed, the Save writes the level the grid shows after it,
    // and the field shows what leaving it would have left there.
    void saveSettlesAHalfTypedSizeField_data() {
        QTest::addColumn<bool>("height");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");  // the field's text after the Save
        QTest::addColumn<int>("side");
        for (const bool height : {false, true}) {
            const char* field = height ? "height" : "width";
            // The level starts at 40 by 40 and the rows show a side being held to 20..1000: 5 and
            // -5 end as 20, 1500 as 1000. An emptied field and a lone sign keep their text, yet
            // the side ends as 20 and not as the 40 it began with.
            QTest::addRow("%s -5", field) << height << "-5"
                                          << "20" << 20;
            QTest::addRow("%s 5", field) << height << "5"
                                         << "20" << 20;
            QTest::addRow("%s emptied", field) << height << ""
                                               << "" << 20;
            QTest::addRow("%s lone sign", field) << height << "-"
                                                 << "-" << 20;
            QTest::addRow("%s 1500", field) << height << "1500"
                                            << "1000" << 1000;
            QTest::addRow("%s 55", field) << height << "55"
                                          << "55" << 55;
        }
    }
    void saveSettlesAHalfTypedSizeField() {
        QFETCH(bool, height);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(int, side);
        // Row 0 and column 0 are filled to the last cell, so a smaller side cuts through crates
        // and a wrongly saved edge would show.
        editor->dgLevel->SetSelection({0, 0, 39, 0});
        DoubleClickTile(*editor, 1);  // a full row and a full column of crates
        editor->dgLevel->SetSelection({0, 0, 0, 39});
        DoubleClickTile(*editor, 1);
        TSpinEdit* field = height ? editor->seHeight : editor->seWidth;
        QTest::mouseClick(field->LineEdit(), Qt::LeftButton, {}, QPoint(3, 5));
        Press(*editor, Qt::Key_End);
        // Two backspaces take away the two digits of "40", leaving the field empty for `typed`.
        Press(*editor, Qt::Key_Backspace);
        Press(*editor, Qt::Key_Backspace);
        Type(*editor, typed);
        chosen = Path("typed.txt");
        ExpectNoError([&] { Press(*editor, Qt::Key_S, Qt::ControlModifier); });
        // The focus is still in the field, so it was the Save that settled the number and not the
        // field being left.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(field));
        QCOMPARE(field->Text(), shown);
        QCOMPARE(height ? editor->dgLevel->RowCount() : editor->dgLevel->ColCount(), side);
        QCOMPARE(SavedDifference(*editor, *chosen), QString());
        const int columns = height ? 40 : side;
        const int rows = height ? side : 40;
        // The title is empty, so the file begins with a bare line break and its header is 40
        // bytes. Each row adds its cells and two bytes for \r\n: a width of 20 gives 40 + 40 * 22
        // = 920 bytes.
        QCOMPARE(ReadAll(*chosen).size(),
                 qsizetype{"\r\nterrain 1\r\nbackground 1\r\nwater clear\r\n"_ba.size() +
                           rows * (columns + 2)});
    }

    void theFileNameChangesOnlyWhenASaveSucceeds() {
        // A first save that fails leaves no name: the next Save asks again.
        chosen = Path("missing/map.txt");
        QVERIFY(ErrorShownBy([&] {
                    Press(*editor, Qt::Key_S, Qt::ControlModifier);
                }).startsWith("Cannot create file"));
        QVERIFY(editor->FileName().isEmpty());
        // The failed save must not have made the missing folder or left a partial file.
        QVERIFY(QDir(folder->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
        QVERIFY(QDir(folder->path()).mkdir("maps"));
        chosen = Path("maps/map.txt");
        ExpectNoError([&] { Press(*editor, Qt::Key_S, Qt::ControlModifier); });
        // One dialog for the failed save and one for this: without a name, Save had to ask again.
        QCOMPARE(dialogs.size(), 2u);
        QCOMPARE(editor->FileName(), *chosen);
        // A failed save to the current name keeps it: a file now stands where its folder was.
        QVERIFY(QDir(Path("maps")).removeRecursively());
        // With a plain file called "maps", the path maps/map.txt can no longer be created,
        // although the editor still holds it as its name.
        QFile blocker(Path("maps"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // A bait: if the failing Save asked for another name, it would get this one, and both the
        // dialog count and the existence check below would show it.
        chosen = Path("elsewhere.txt");
        QVERIFY(ErrorShownBy([&] {
                    Press(*editor, Qt::Key_S, Qt::ControlModifier);
                }).startsWith("Cannot create file \"" + Path("maps/map.txt") + "\". "));
        QCOMPARE(dialogs.size(), 2u);
        QCOMPARE(editor->FileName(), Path("maps/map.txt"));
        // The file in the way is still empty, so the save did not write over it.
        QCOMPARE(ReadAll(Path("maps")), QByteArray());
        QVERIFY(!QFile::exists(*chosen));
    }

    void saveAsAlwaysAsksWithTheSaveDialogThenSavesAsSaveDoes() {
        chosen = Path("first.txt");
        ExpectNoError([&] { Press(*editor, Qt::Key_S, Qt::ControlModifier); });
        QCOMPARE(dialogs.size(), 1u);
        // From the title field: the shortcut is the window's, and the field keeps its text.
        ClickIntoTitle();
        Type(*editor, "Two");
        SelectCells(*editor, 1, 1, 1, 1);
        DoubleClickTile(*editor, 2);
        // Working in the grid took the focus, so the title is clicked again for the shortcut to be
        // pressed from inside it.
        ClickIntoTitle();
        chosen = Path("second.txt");
        ExpectNoError([&] { Press(*editor, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier); });
        QCOMPARE(dialogs.size(), 2u);
        // The same pointer twice: Save and Save As share one dialog object, which is why its
        // accept mode is checked here.
        QCOMPARE(dialogs[1], dialogs[0]);
        QCOMPARE(dialogs[1]->acceptMode(), QFileDialog::AcceptSave);
        QCOMPARE(editor->leTitle->text(), u"Two"_s);
        QCOMPARE(editor->FileName(), *chosen);
        QCOMPARE(SavedDifference(*editor, *chosen), QString());
        // The first file was saved before the title was typed. Its empty first line shows that
        // Save As left it alone.
        QCOMPARE(FirstLine(Path("first.txt")), QByteArray());
        // Cancelled: nothing is written and the name stays.
        chosen.reset();
        // An empty `chosen` stands for Cancel. The dialog is still counted, because the callback
        // records it before answering.
        editor->miSaveAs->trigger();
        QCOMPARE(dialogs.size(), 3u);
        QCOMPARE(editor->FileName(), Path("second.txt"));
        // Save goes on writing to the name Save As gave, without asking.
        editor->leTitle->setText(u"Three"_s);
        ExpectNoError([&] { Press(*editor, Qt::Key_S, Qt::ControlModifier); });
        QCOMPARE(dialogs.size(), 3u);
        QCOMPARE(FirstLine(Path("second.txt")), QByteArray("Three"));
    }

    // Narrowed 50 to 40 and pasted at column 38, the selection spans hidden columns 38..42.
    void newLevelCollapsesASelectionPastTheFreshLevel() {
        // At width 50 five cells of row 0 are copied. Back at width 40, pasting them at column 38
        // selects 38 + 5 - 1 = 42, three columns past the last visible one, 39.
        editor->seWidth->SetValue(50);
        SelectCells(*editor, 0, 0, 4, 0);
        Press(*editor, Qt::Key_C, Qt::ControlModifier);
        editor->seWidth->SetValue(40);
        editor->dgLevel->SetSelection({38, 0, 38, 0});  // out of view
        Press(*editor, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(editor->dgLevel->Selection(), (TGridRect{38, 0, 42, 0}));
        Press(*editor, Qt::Key_N, Qt::ControlModifier);
        const TGridRect selection = editor->dgLevel->Selection();
        QCOMPARE(selection.Width(), 1);
        QCOMPARE(selection.Height(), 1);
        QVERIFY(selection.Right < 40);
        // Copying uses the selection as it now stands, so a block of one cell shows that no column
        // of the old level is still reached.
        Press(*editor, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(editor->ClipBlock(), TLevelGrid(1, 1));
    }

  private:
    QString Path(const QString& name) const { return folder->path() + u'/' + name; }

    // The click gives the title the focus that the later key presses need; End then puts the
    // cursor after the text, so that what follows is appended.
    void ClickIntoTitle() {
        QTest::mouseClick(editor->leTitle, Qt::LeftButton, {}, QPoint(4, 5));
        Press(*editor, Qt::Key_End);
    }

    // Puts `text` at the title's cursor the way a user would by `way`.
    void PutIntoTitle(const QString& way, const QString& text) {
        // Only the paste goes through the focused widget, so the title must be clicked first; the
        // other two ways send their events straight to it.
        TLabeledEdit* title = editor->leTitle;
        if (way == "shift+insert") {
            QGuiApplication::clipboard()->setText(text);
            Press(*editor, Qt::Key_Insert, Qt::ShiftModifier);
        } else if (way == "drop") {
            QMimeData data;
            data.setText(text);
            // Near the right edge at half height, so that with a short title the drop lands after
            // the text.
            const QPoint at(title->width() - 2, title->height() / 2);
            // The enter event comes before the drop, as in a real drag. Both events only point to
            // `data`, which must outlive them; sendEvent returns once the event is handled, so
            // locals are enough.
            QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(title, &enter);
            QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(title, &drop);
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(text);
            QApplication::sendEvent(title, &commit);
        }
    }

    std::unique_ptr<TBrineholdEditor> editor;
    std::unique_ptr<QTemporaryDir> folder;
    // The answer to the next file dialog; empty means cancelled.
    std::optional<QString> chosen;
    // One entry for each time a dialog was asked for, so the same pointer may appear repeatedly.
    // The pointers are not owned here.
    std::vector<QFileDialog*> dialogs;
};

LODEFORGE_WINDOW_TEST_MAIN(SavingTest)
#include "test_saving.moc"
