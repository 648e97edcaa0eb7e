// Unsaved work in the window: the "modified" mark, the recovery copy kept while the level
// differs from its saved state, File > Recover Unsaved Work, earlier versions of replaced maps
// with File > Earlier Versions, the start-up count of recoverable levels, and the one-line
// notice after opening a file that is not a map.
#include <sys/wait.h>
#include <unistd.h>

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "EditorTestSupport.h"
#include "document/Palette.h"
#include "mapformat/MapCheck.h"
#include "mapio/EarlierVersions.h"
#include "mapio/RecoveryStore.h"
#include "mapio/SaveMap.h"
#include "mapio/StateFolder.h"
#include "widgets/ElidedLabel.h"
#include "widgets/LabeledEdit.h"
#include "widgets/SpinEdit.h"

using namespace lodeforge;
using namespace lodeforge::testkit;

namespace {

QStringList CopyFiles() {
    QDir folder(RecoveryFolder());
    QStringList files;
    for (const QString& name : folder.entryList({"*.lodeforge-recovery"}, QDir::Files)) {
        files << folder.filePath(name);
    }
    return files;
}

TRecoveredLevel ReadCopy(const QString& path) {
    return ReadRecoveryCopy(ReadAll(path).toStdString(), path);
}

// A level one would hate to lose: a title, cells, a narrowing that hides some of them.
void BuildLevel(TBrineholdEditor& editor) {
    editor.leTitle->setFocus();
    Type(editor, QStringLiteral("Grotto"));
    editor.cbWaterType->setCurrentIndex(2);
    SelectCells(editor, 2, 3, 2, 3);
    DoubleClickTile(editor, tile::Treasure);
    SelectCells(editor, 5, 6, 7, 6);
    DoubleClickTile(editor, tile::SteelCrate);
    SelectCells(editor, 35, 1, 35, 1);
    DoubleClickTile(editor, tile::HeartCrate);
    editor.seWidth->SetValue(30);  // the heart crate is hidden now
}

// Earlier versions kept as the program keeps them (lodeforge_v1.cpp).
void KeepEarlierVersions(TBrineholdEditor& editor) {
    editor.BackUpOldFile = EarlierVersionsBackUp().BackUp;
}

const QByteArray LfMap = "Cave\nterrain 2\nbackground 1\nwater murky\n x+\n";

}  // namespace

class UnsavedWorkTest : public QObject {
    Q_OBJECT
  private slots:
    void init() {
        QDir(StateFolder()).removeRecursively();
        folder = std::make_unique<QTemporaryDir>();
        editor = StartEditor();
        editor->RunFileDialog = [this](QFileDialog&) -> std::optional<QString> { return chosen; };
        KeepEarlierVersions(*editor);
    }
    void cleanup() {
        editor.reset();
        folder.reset();
    }

    void theMarkShowsWhetherSaveWouldWriteOtherBytes() {
        const auto modified = [this] {
            return editor->Modified() && editor->stModified->isVisible() &&
                   editor->stModified->text() == QStringLiteral("modified");
        };
        const auto unmodified = [this] {
            return !editor->Modified() && !editor->stModified->isVisible();
        };
        QVERIFY(unmodified());
        SelectCells(*editor, 1, 1, 1, 1);
        DoubleClickTile(*editor, tile::Terrain);
        QVERIFY(modified());
        Press(*editor, Qt::Key_Z, Qt::ControlModifier);  // Undo, back to the saved state
        QVERIFY(unmodified());
        editor->leTitle->setFocus();
        Type(*editor, QStringLiteral("a"));
        QVERIFY(modified());
        Press(*editor, Qt::Key_Backspace);
        QVERIFY(unmodified());
        editor->cbBackground->setCurrentIndex(-1);
        QVERIFY(modified());
        editor->cbBackground->setCurrentIndex(0);
        editor->seHeight->SetValue(41);
        QVERIFY(modified());
        chosen = folder->filePath("cave.txt");
        Press(*editor, Qt::Key_S, Qt::ControlModifier);
        QVERIFY(unmodified());
        QCOMPARE(editor->stFileName->text(), QStringLiteral("cave.txt"));
        // Opened with other line ends than Save writes: still its saved state.
        WriteAll(folder->filePath("lf.txt"), LfMap);
        chosen = folder->filePath("lf.txt");
        Press(*editor, Qt::Key_O, Qt::ControlModifier);
        QVERIFY(unmodified());
        QCOMPARE(editor->windowTitle(), QStringLiteral("Vantrel Lodeforge"));
    }

    void theCopyIsWrittenSoonAfterAChangeAndSaveRemovesIt() {
        SelectCells(*editor, 4, 4, 4, 4);
        DoubleClickTile(*editor, tile::Treasure);
        QCOMPARE(CopyFiles().size(), 0);  // not at once: the next change may come
        QTRY_COMPARE_WITH_TIMEOUT(CopyFiles().size(), 1, 2000);
        const TRecoveredLevel copy = ReadCopy(CopyFiles()[0]);
        QCOMPARE(LoadedLevel(ReadMapFile(copy.MapBytes, "copy")), editor->Level());
        QCOMPARE(copy.Copy.MapFileName, std::string());
        // Held by this editor: nothing to recover from another.
        QCOMPARE(TRecoveryStore().OfferedCount(), 0);
        chosen = folder->filePath("saved.txt");
        Press(*editor, Qt::Key_S, Qt::ControlModifier);
        QTRY_COMPARE(CopyFiles().size(), 0);
        // Back at the saved state by Undo: the copy goes too.
        DoubleClickTile(*editor, tile::SteelCrate);
        QTRY_COMPARE_WITH_TIMEOUT(CopyFiles().size(), 1, 2000);
        Press(*editor, Qt::Key_Z, Qt::ControlModifier);
        QTRY_COMPARE(CopyFiles().size(), 0);
    }

    // While the user keeps working, the copy is written at most once a second, and never more
    // than a second behind.
    void theCopyFollowsAtMostOnceASecond() {
        QElapsedTimer clock;
        clock.start();
        QList<QDateTime> writes;
        QDateTime lastWrite;
        int column = 0;
        while (clock.elapsed() < 3500) {
            if (clock.elapsed() < 3000 && clock.elapsed() / 100 >= column) {
                SelectCells(*editor, column % 40, 5, column % 40, 5);
                DoubleClickTile(*editor, column % 2 == 0 ? tile::Treasure : tile::SteelCrate);
                ++column;
            }
            const QStringList copies = CopyFiles();
            if (!copies.isEmpty()) {
                const QDateTime written = QFileInfo(copies[0]).lastModified();
                if (written != lastWrite) {
                    writes << written;
                    lastWrite = written;
                }
            }
            QTest::qWait(5);
        }
        QVERIFY2(writes.size() >= 3 && writes.size() <= 4,
                 qPrintable(QString::number(writes.size())));
        for (qsizetype i = 1; i < writes.size(); ++i) {
            QVERIFY(writes[i - 1].msecsTo(writes[i]) >= 950);
        }
        // The last change is in the copy.
        QCOMPARE(LoadedLevel(ReadMapFile(ReadCopy(CopyFiles()[0]).MapBytes, "copy")),
                 editor->Level());
    }

    // New Level and Open keep the level they leave; Recover brings it back whole.
    void leavingALevelKeepsItAndRecoverBringsItBack_data() {
        QTest::addColumn<QString>("leave");
        QTest::newRow("New Level") << "new";
        QTest::newRow("Open") << "open";
    }
    void leavingALevelKeepsItAndRecoverBringsItBack() {
        QFETCH(QString, leave);
        chosen = folder->filePath("grotto.txt");
        Press(*editor, Qt::Key_S, Qt::ControlModifier);
        BuildLevel(*editor);
        const QString before = LevelState(*editor);
        QVERIFY(before.contains("fields 30 x 40"));
        if (leave == "new") {
            Press(*editor, Qt::Key_N, Qt::ControlModifier);  // at once, before any copy was due
        } else {
            WriteAll(folder->filePath("other.txt"), LfMap);
            chosen = folder->filePath("other.txt");
            Press(*editor, Qt::Key_O, Qt::ControlModifier);
        }
        QCOMPARE(TRecoveryStore().OfferedCount(), 1);
        QStringList listed;
        RunKeptLevels(editor->miRecover, [&](TfrmKeptLevels& dialog) {
            for (int row = 0; row < dialog.lbLevels->count(); ++row) {
                listed << dialog.lbLevels->item(row)->text();
            }
            dialog.btnOpen->click();
        });
        QCOMPARE(listed.size(), 1);
        QVERIFY2(listed[0].startsWith("grotto.txt") && listed[0].endsWith("30 x 40"),
                 qPrintable(listed[0]));
        QCOMPARE(LevelState(*editor), before);
        QVERIFY(editor->Modified());
        QCOMPARE(editor->stModified->text(), QStringLiteral("modified"));
        // This editor works on it now: it holds the copy.
        QCOMPARE(TRecoveryStore().OfferedCount(), 0);
        QCOMPARE(CopyFiles().size(), 1);
        Press(*editor, Qt::Key_S, Qt::ControlModifier);
        QVERIFY(!editor->Modified());
        QTRY_COMPARE(CopyFiles().size(), 0);
        QCOMPARE(SavedDifference(*editor, folder->filePath("grotto.txt")), QString());
    }

    void aCopyCanBeDiscardedButNotOneAnotherEditorHolds() {
        BuildLevel(*editor);
        Press(*editor, Qt::Key_N, Qt::ControlModifier);
        BuildLevel(*editor);
        editor->WriteRecoveryCopyNow();  // this one is held
        QCOMPARE(CopyFiles().size(), 2);
        int shown = -1;
        RunKeptLevels(editor->miRecover, [&](TfrmKeptLevels& dialog) {
            shown = dialog.lbLevels->count();
            dialog.btnDiscard->click();
            QCOMPARE(dialog.lbLevels->count(), 0);
            QVERIFY(dialog.lbNone->isVisible());
            QVERIFY(!dialog.btnOpen->isEnabled());
        });
        QCOMPARE(shown, 1);
        QCOMPARE(CopyFiles().size(), 1);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, TRecoveryStore().Discard(CopyFiles()[0]));
    }

    void startUpSaysHowManyLevelsCanBeRecovered() {
        QCOMPARE(editor->stNotice->text(), QString());
        const QString fresh = LevelState(*editor);
        for (const int levels : {1, 2}) {
            BuildLevel(*editor);
            editor.reset();  // as Exit would
            editor = StartEditor();
            QCOMPARE(editor->stNotice->text(),
                     levels == 1
                         ? QStringLiteral("1 unsaved level can be recovered: File > Recover "
                                          "Unsaved Work")
                         : QStringLiteral("2 unsaved levels can be recovered: File > Recover "
                                          "Unsaved Work"));
            QVERIFY(QApplication::activeModalWidget() == nullptr);  // no dialog
            QCOMPARE(LevelState(*editor), fresh);                   // a fresh level
        }
    }

    // A save in place cut off by a kill (here a writer that keeps the old map and ends before
    // it says the write ended): the next start names the copy that holds the map as it was.
    void startUpNamesTheCopyOfASaveInPlaceThatWasCutOff() {
        const std::string map = folder->filePath("cut.txt").toStdString();
        const pid_t writer = ::fork();
        QVERIFY(writer >= 0);
        if (writer == 0) {
            TEarlierVersions().Keep(TOldFile{map, "the old map", true});
            ::_exit(0);
        }
        int status = 0;
        QCOMPARE(::waitpid(writer, &status, 0), writer);
        editor.reset();
        editor = StartEditor();
        const std::vector<std::string> kept = TEarlierVersions().VersionsOf(map);
        QCOMPARE(kept.size(), std::size_t(1));
        QCOMPARE(editor->stNotice->text(),
                 QStringLiteral("The save of \"%1\" was cut off: the map as it was is kept as "
                                "\"%2\" (File > Earlier Versions)")
                     .arg(QString::fromStdString(map), QString::fromStdString(kept[0])));
        editor.reset();
        editor = StartEditor();
        QCOMPARE(editor->stNotice->text(), QString());  // said once
    }

    void saveKeepsTheMapItReplacesAndEarlierVersionsBringsItBack() {
        // Save As onto a file that is no map of this level: it is kept byte for byte.
        const QByteArray notes = "not a level\r\njust notes\n";
        WriteAll(folder->filePath("notes.txt"), notes);
        const QString map = folder->filePath("notes.txt");
        chosen = map;
        BuildLevel(*editor);
        Press(*editor, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        const QByteArray firstSave = ReadAll(map);
        const QString firstLevel = LevelState(*editor);
        SelectCells(*editor, 0, 0, 0, 0);
        DoubleClickTile(*editor, tile::Terrain);
        Press(*editor, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(TEarlierVersions().VersionsOf(map.toStdString()).size(), std::size_t(2));
        QStringList listed;
        RunKeptLevels(editor->miEarlierVersions, [&](TfrmKeptLevels& dialog) {
            for (int row = 0; row < dialog.lbLevels->count(); ++row) {
                listed << dialog.lbLevels->item(row)->text();
            }
            QVERIFY(dialog.btnDiscard == nullptr);
            dialog.btnOpen->click();  // the newest: the first save
        });
        QCOMPARE(listed.size(), 2);
        QVERIFY2(listed[1].endsWith(QStringLiteral("%1 bytes").arg(notes.size())),
                 qPrintable(listed[1]));
        QVERIFY(editor->Modified());
        // The saved map's level: the hidden heart crate was not saved, so it is not there.
        QCOMPARE(editor->FileName(), map);
        QVERIFY(LevelState(*editor) != firstLevel);
        Press(*editor, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(ReadAll(map), firstSave);
        // The notes are still there as a plain file, byte for byte.
        const std::vector<std::string> kept = TEarlierVersions().VersionsOf(map.toStdString());
        QCOMPARE(kept.size(), std::size_t(3));  // oldest first
        QCOMPARE(ReadAll(QString::fromStdString(kept.front())), notes);
        QVERIFY(QString::fromStdString(kept.front()).endsWith(".txt"));
    }

    void aFileThatIsNotAMapSaysSo() {
        const QByteArray notes = "Shopping\nmilk, eggs\nbread\nto do\nfix the door\ncall Ann\n";
        WriteAll(folder->filePath("notes.txt"), notes);
        ExpectNoError([&] { editor->LoadMap(folder->filePath("notes.txt")); });
        // The check's own line for it, as lodeforge-map check finds it.
        const std::string summary = FindingsSummary(CheckMapFile(notes.toStdString(), 0));
        QVERIFY(!summary.empty());
        QTRY_COMPARE(editor->stNotice->text(),
                     "notes.txt: " + QString::fromStdString(summary) + "; see lodeforge-map check");
        QVERIFY(!editor->Modified());  // it opened as a level, as before
        // A map as the editor writes it says nothing.
        editor->ShowNotice(QString());
        chosen = folder->filePath("good.txt");
        Press(*editor, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        editor->LoadMap(*chosen);
        QTest::qWait(TBrineholdEditor::MapCheckDelay + 400);
        QCOMPARE(editor->stNotice->text(), QString());
    }

    // The check looks at the bytes the Open read: a file changed right after (another program
    // writing it) is not what the editor shows, nor what the check reports on.
    void theCheckLooksAtTheBytesTheOpenRead() {
        const QByteArray notes = "Shopping\nmilk, eggs\nbread\nto do\nfix the door\ncall Ann\n";
        const QString path = folder->filePath("notes.txt");
        WriteAll(path, notes);
        ExpectNoError([&] { editor->LoadMap(path); });
        WriteAll(path, "Clean\r\nterrain 1\r\nbackground 1\r\nwater clear\r\n" +
                           QByteArray(20, 'x') + "\r\n");
        const std::string summary = FindingsSummary(CheckMapFile(notes.toStdString(), 0));
        QTRY_COMPARE(editor->stNotice->text(),
                     "notes.txt: " + QString::fromStdString(summary) + "; see lodeforge-map check");
    }

    // A state folder that cannot be written never stops editing nor saving: the status bar says
    // so once, with the reason.
    void anUnwritableStateFolderIsSaidOnceAndEditingGoesOn() {
        editor.reset();
        WriteAll(folder->filePath("blocker"), "a file where the folder would be");
        const QByteArray state = qgetenv("XDG_STATE_HOME");
        qputenv("XDG_STATE_HOME", folder->filePath("blocker").toLocal8Bit());
        editor = StartEditor();
        editor->RunFileDialog = [this](QFileDialog&) -> std::optional<QString> { return chosen; };
        KeepEarlierVersions(*editor);
        SelectCells(*editor, 3, 3, 3, 3);
        DoubleClickTile(*editor, tile::Treasure);
        QTRY_VERIFY_WITH_TIMEOUT(
            editor->stNotice->text().startsWith("Recovery copies cannot be written: "), 2000);
        QVERIFY2(editor->stNotice->text().contains("Not a directory"),
                 qPrintable(editor->stNotice->text()));
        editor->ShowNotice(QStringLiteral("something else"));
        DoubleClickTile(*editor, tile::SteelCrate);
        editor->WriteRecoveryCopyNow();
        QTest::qWait(50);
        QCOMPARE(editor->stNotice->text(), QStringLiteral("something else"));  // once
        QCOMPARE(VisibleRows(*editor)[3].mid(3, 1), QStringLiteral("K"));
        // Saving over a map still works; the earlier version that cannot be kept is said.
        const QString map = folder->filePath("map.txt");
        WriteAll(map, LfMap);
        chosen = map;
        ExpectNoError([&] { Press(*editor, Qt::Key_S, Qt::ControlModifier); });
        QCOMPARE(SavedDifference(*editor, map), QString());
        // The store's reason, naming the folder it could not make.
        QVERIFY2(editor->stNotice->text().contains(folder->filePath("blocker")),
                 qPrintable(editor->stNotice->text()));
        editor.reset();
        qputenv("XDG_STATE_HOME", state);
    }

  private:
    std::unique_ptr<TBrineholdEditor> editor;
    std::unique_ptr<QTemporaryDir> folder;
    std::optional<QString> chosen;
};

LODEFORGE_WINDOW_TEST_MAIN(UnsavedWorkTest)
#include "test_unsaved_work.moc"
