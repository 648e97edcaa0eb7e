// The level leaves the window whole: a title read from a file is written back however long it
// is, and every road out of the window (Save, New Level, Open, Exit, the recovery copy) sees one
// settled size, on which the grid, the fields and the document agree, with no cell lost.
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "EditorTestSupport.h"
#include "mapio/RecoveryStore.h"
#include "mapio/StateFolder.h"
#include "widgets/LabeledEdit.h"
#include "widgets/SpinEdit.h"

using namespace lodeforge;
using namespace lodeforge::testkit;

namespace {

// A map file: its header, then `rows` lines of `width` cells, a wooden crate in every seventh.
QByteArray MapText(const QByteArray& title, int width, int rows) {
    QByteArray text = title + "\r\nterrain 2\r\nbackground 1\r\nwater murky\r\n";
    for (int row = 0; row < rows; ++row) {
        QByteArray line(width, ' ');
        for (int column = row % 7; column < width; column += 7) {
            line[column] = 'b';
        }
        text += line + "\r\n";
    }
    return text;
}

QStringList CopyFiles() {
    QDir folder(RecoveryFolder());
    QStringList files;
    for (const QString& name : folder.entryList({"*.lodeforge-recovery"}, QDir::Files)) {
        files << folder.filePath(name);
    }
    return files;
}

// Opens the one offered recovery copy in `editor`.
void RecoverTheCopy(TBrineholdEditor& editor) {
    QCOMPARE(TRecoveryStore().OfferedCount(), 1);
    RunKeptLevels(editor.miRecover, [](TfrmKeptLevels& dialog) {
        dialog.lbLevels->setCurrentRow(0);
        dialog.btnOpen->click();
    });
}

// The grid, the fields and the document show the same size.
void ExpectOneSize(const TBrineholdEditor& editor, int width, int height) {
    QCOMPARE(editor.dgLevel->ColCount(), width);
    QCOMPARE(editor.dgLevel->RowCount(), height);
    QCOMPARE(editor.seWidth->Text(), QString::number(width));
    QCOMPARE(editor.seHeight->Text(), QString::number(height));
    QCOMPARE(editor.LevelProperties().Width, width);
    QCOMPARE(editor.LevelProperties().Height, height);
}

// Every stored cell of the level, hidden ones too.
QString StoredCells(const TBrineholdEditor& editor) {
    const QString state = LevelState(editor);
    return state.mid(state.indexOf(QStringLiteral("stored ")));
}

}  // namespace

class WholeLevelTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<TBrineholdEditor> editor;
    std::unique_ptr<QTemporaryDir> folder;

  private slots:
    void init() {
        folder = std::make_unique<QTemporaryDir>();
        QVERIFY(folder->isValid());
        QDir(RecoveryFolder()).removeRecursively();
        editor = StartEditor();
    }
    void cleanup() {
        editor.reset();
        QDir(RecoveryFolder()).removeRecursively();
    }

    // A title far past any field's limit is kept whole: Save with no edit writes the bytes it
    // read, and an edit in the field changes only what the user changed.
    void aLongTitleReadFromAFileIsWrittenBackWhole() {
        QByteArray title;
        for (int i = 0; i < 40'000; ++i) {
            title += static_cast<char>('a' + i % 26);
        }
        const QString path = folder->filePath(QStringLiteral("long.txt"));
        const QByteArray map = MapText(title, 30, 25);
        WriteAll(path, map);
        editor->LoadMap(path);
        Press(*editor, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(ReadAll(path), map);
        QVERIFY(!editor->Modified());
        // The user takes the last character off: the rest stays.
        editor->leTitle->setFocus(Qt::MouseFocusReason);
        Press(*editor, Qt::Key_End);
        Press(*editor, Qt::Key_Backspace);
        QVERIFY(editor->Modified());
        Press(*editor, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(FirstLine(path), title.left(title.size() - 1));
    }

    // A title longer than the field shows: the field holds its first part, and Save writes the
    // whole title, before and after an edit of the part shown.
    void aTitleLongerThanTheFieldShowsIsKeptWhole() {
        const qsizetype shown = TBrineholdEditor::ShownTitleLength;
        QByteArray title(shown, 'a');
        title += QByteArray(1000, 'z');
        const QString path = folder->filePath(QStringLiteral("longer.txt"));
        const QByteArray map = MapText(title, 30, 25);
        WriteAll(path, map);
        editor->LoadMap(path);
        QCOMPARE(editor->leTitle->text().size(), shown);
        Press(*editor, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(ReadAll(path), map);
        // The user takes the last character shown off: the part not shown stays after it.
        editor->leTitle->setFocus(Qt::MouseFocusReason);
        Press(*editor, Qt::Key_End);
        Press(*editor, Qt::Key_Backspace);
        QVERIFY(editor->Modified());
        Press(*editor, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(FirstLine(path), title.left(shown - 1) + title.mid(shown));
    }

    // A size half-typed into the width field when the editor leaves the level is settled as
    // leaving the field settles it, in the recovery copy too: the recovered level opens with
    // the grid, the fields and the document at one size, and not one of its cells lost.
    void aHalfTypedSizeIsSettledOnEveryRoadOut_data() {
        QTest::addColumn<QString>("leave");
        QTest::newRow("New Level") << "new";
        QTest::newRow("Open") << "open";
        QTest::newRow("Exit") << "exit";
    }
    void aHalfTypedSizeIsSettledOnEveryRoadOut() {
        QFETCH(QString, leave);
        const QString path = folder->filePath(QStringLiteral("wide.txt"));
        WriteAll(path, MapText("Wide", 120, 30));
        editor->LoadMap(path);
        const QString cells = StoredCells(*editor);
        QTest::mouseClick(editor->seWidth->LineEdit(), Qt::LeftButton);
        Press(*editor, Qt::Key_End);
        for (int i = 0; i < 3; ++i) {
            Press(*editor, Qt::Key_Backspace);
        }
        Type(*editor, QStringLiteral("1"));
        QCOMPARE(editor->dgLevel->ColCount(), 1);  // each keystroke resizes the level
        std::unique_ptr<TBrineholdEditor> recovering;
        if (leave == "new") {
            Press(*editor, Qt::Key_N, Qt::ControlModifier);
        } else if (leave == "open") {
            const QString other = folder->filePath(QStringLiteral("other.txt"));
            WriteAll(other, MapText("Other", 20, 20));
            editor->LoadMap(other);
        } else {
            editor->miExit->trigger();
            editor.reset();
            editor = StartEditor();
        }
        RecoverTheCopy(*editor);
        // Leaving the field with "1" would have settled it at 20.
        ExpectOneSize(*editor, 20, 30);
        QCOMPARE(StoredCells(*editor), cells);
        // Widened again, the level shows every cell it had.
        editor->seWidth->SetValue(120);
        ExpectOneSize(*editor, 120, 30);
        QVERIFY(SavedDifference(*editor, path).isEmpty());
    }

    // A size the cell cap refuses when the field is left (or a save settles it) puts the
    // level back at the size it had when the field's editing began, never at a value
    // half-typed on the way.
    void aRefusedSizeGoesBackToTheSizeBeforeTheEdit_data() {
        QTest::addColumn<bool>("saveWhileTyping");
        QTest::newRow("left with Tab") << false;
        QTest::newRow("saved while typing") << true;
    }
    void aRefusedSizeGoesBackToTheSizeBeforeTheEdit() {
        QFETCH(bool, saveWhileTyping);
        // 65,535 columns in its longest line, 256 rows: the most cells the level may hold.
        QByteArray map = "Vast\r\nterrain 1\r\nbackground 1\r\nwater clear\r\n";
        map += QByteArray(65'535, 'b') + "\r\n";
        for (int row = 1; row < 256; ++row) {
            map += "b\r\n";
        }
        const QString path = folder->filePath(QStringLiteral("vast.txt"));
        WriteAll(path, map);
        editor->LoadMap(path);
        ExpectOneSize(*editor, MaxLevelSide, 256);
        editor->seHeight->LineEdit()->setFocus(Qt::TabFocusReason);
        Type(*editor, QStringLiteral("1000"));
        QCOMPARE(editor->stNotice->text(),
                 QStringLiteral("Height 1,000 refused: the level can hold at most 16,777,216 "
                                "cells"));
        QCOMPARE(editor->dgLevel->RowCount(), 100);  // the last value taken on the way
        if (saveWhileTyping) {
            Press(*editor, Qt::Key_S, Qt::ControlModifier);
        } else {
            Press(*editor, Qt::Key_Tab);
            QVERIFY(!editor->seHeight->LineEdit()->hasFocus());
        }
        ExpectOneSize(*editor, MaxLevelSide, 256);
        editor->SaveMap(path);
        const QList<QByteArray> lines = ReadAll(path).split('\n');
        QCOMPARE(lines.size() - 1 - 4, 256);
        QVERIFY(SavedDifference(*editor, path).isEmpty());
    }

    // A recovery copy whose recorded size lies outside the fields' range, or disagrees with
    // the cells it holds, opens with the grid, the fields and the document at one size in
    // range, its cells all kept.
    void aRecoveredSizeIsBroughtIntoRangeWithItsCellsKept_data() {
        QTest::addColumn<int>("recordedWidth");
        QTest::addColumn<int>("recordedHeight");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("65535 x 256 over 30 x 25 cells") << 65'535 << 256 << MaxLevelSide << 256;
        QTest::newRow("5 x 3 over 30 x 25 cells") << 5 << 3 << MinLevelSide << MinLevelSide;
    }
    void aRecoveredSizeIsBroughtIntoRangeWithItsCellsKept() {
        QFETCH(int, recordedWidth);
        QFETCH(int, recordedHeight);
        QFETCH(int, width);
        QFETCH(int, height);
        const std::string bytes = MapText("Copied", 30, 25).toStdString();
        {
            TRecoveryWriter writer(RecoveryFolder(), [](const QString&) {});
            writer.Write({std::string(), recordedWidth, recordedHeight, [bytes] { return bytes; }});
            writer.Release();
            writer.Wait();
        }
        QCOMPARE(CopyFiles().size(), 1);
        RecoverTheCopy(*editor);
        ExpectOneSize(*editor, width, height);
        const QString path = folder->filePath(QStringLiteral("recovered.txt"));
        editor->SaveMap(path);
        QVERIFY(SavedDifference(*editor, path).isEmpty());
        // Every cell of the copy is still there, those out of sight too.
        editor->seWidth->SetValue(30);
        editor->seHeight->SetValue(25);
        const QString original = folder->filePath(QStringLiteral("original.txt"));
        WriteAll(original, QByteArray::fromStdString(bytes));
        QVERIFY(SavedDifference(*editor, original).isEmpty());
    }
};

LODEFORGE_WINDOW_TEST_MAIN(WholeLevelTest)
#include "test_whole_level.moc"
