// Recovery as a user meets it: the editor runs as a program of its own, is worked in, and ends
// (Exit, New Level, Open, a drop, a kill, a kill in the middle of writing its copy); then the
// editor starts again, says what can be recovered, and brings the level back as it was on the
// screen. Also a state folder that takes no more bytes, and two editors at once.
#include <signal.h>
#include <sys/resource.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "EditorTestSupport.h"
#include "document/Palette.h"
#include "mapio/RecoveryStore.h"
#include "mapio/StateFolder.h"
#include "widgets/ElidedLabel.h"

using namespace lodeforge;
using namespace lodeforge::testkit;

namespace {

// The editor program, driven through its widgets by commands (DrivenEditor.cpp).
class TDrivenEditor {
  public:
    // `fileSizeLimit`: no file the program writes may grow past it (0: no limit).
    explicit TDrivenEditor(rlim_t fileSizeLimit = 0) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        FProcess.setProcessEnvironment(env);
        if (fileSizeLimit > 0) {
            FProcess.setChildProcessModifier([fileSizeLimit] {
                rlimit limit{};
                getrlimit(RLIMIT_FSIZE, &limit);
                limit.rlim_cur = fileSizeLimit;
                setrlimit(RLIMIT_FSIZE, &limit);
            });
        }
        FProcess.start(QStringLiteral(LODEFORGE_DRIVEN_EDITOR), QStringList{});
        if (!FProcess.waitForStarted()) {
            qWarning("the driven editor did not start");
        }
    }
    ~TDrivenEditor() { Kill(); }

    // Sends a command and returns its answer, up to the line "end" for a state.
    QString Ask(const QString& command) {
        FProcess.write((command + u'\n').toUtf8());
        FProcess.waitForBytesWritten();
        const bool many = command == QLatin1String("state");
        QString answer;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 30000) {
            if (!FProcess.canReadLine() && !FProcess.waitForReadyRead(1000)) {
                if (FProcess.state() != QProcess::Running) {
                    break;
                }
                continue;
            }
            while (FProcess.canReadLine()) {
                const QString line = QString::fromUtf8(FProcess.readLine()).chopped(1);
                if (!many) {
                    return line;
                }
                if (line == QLatin1String("end")) {
                    return answer;
                }
                answer += line + u'\n';
            }
        }
        return QStringLiteral("<no answer to %1>").arg(command);
    }
    void Do(const QString& command) { QCOMPARE(Ask(command), QStringLiteral("ok")); }

    // kill -9: the program ends at once, with nothing of its own run.
    void Kill() {
        if (FProcess.state() != QProcess::NotRunning) {
            FProcess.kill();
            FProcess.waitForFinished();
        }
    }
    bool Exited() { return FProcess.waitForFinished(30000) && FProcess.exitCode() == 0; }
    qint64 Pid() const { return FProcess.processId(); }

  private:
    QProcess FProcess;
};

QStringList CopyFiles() {
    const QDir folder(RecoveryFolder());
    QStringList files;
    for (const QString& name : folder.entryList({"*.lodeforge-recovery"}, QDir::Files)) {
        files << folder.filePath(name);
    }
    return files;
}

// Whether the process has a file of the recovery folder open for writing a copy (its locks
// are open all the time and do not count).
bool WritingACopy(qint64 pid) {
    const QString folder = QFileInfo(RecoveryFolder()).canonicalFilePath();
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString& fd : fds.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        const QString target = QFile::symLinkTarget(fds.filePath(fd));
        if (target.startsWith(folder + u'/') && !target.endsWith(QLatin1String(".lock"))) {
            return true;
        }
    }
    return false;
}

// Works a level in the driven editor that uses every kind of change and hides some cells.
void WorkALevel(TDrivenEditor& driven) {
    driven.Do("title Sunken Hall");
    driven.Do(QStringLiteral("tile 2 3 %1").arg(tile::Treasure));
    driven.Do(QStringLiteral("tile 7 9 %1").arg(tile::SteelCrate));
    driven.Do(QStringLiteral("tile 36 2 %1").arg(tile::HeartCrate));
    driven.Do("width 33");  // the heart crate is hidden
    driven.Do("height 38");
}

QString RecoverFirst(TBrineholdEditor& editor) {
    QString listed;
    RunKeptLevels(editor.miRecover, [&](TfrmKeptLevels& dialog) {
        if (dialog.lbLevels->count() > 0) {
            listed = dialog.lbLevels->item(0)->text();
            dialog.btnOpen->click();
        }
    });
    return listed;
}

const QString OneToRecover =
    QStringLiteral("1 unsaved level can be recovered: File > Recover Unsaved Work");

}  // namespace

class RecoveryProcessTest : public QObject {
    Q_OBJECT
  private slots:
    void init() {
        QDir(StateFolder()).removeRecursively();
        folder = std::make_unique<QTemporaryDir>();
    }
    void cleanup() { folder.reset(); }

    void aKilledEditorsWorkIsRecoveredAsItWasOnTheScreen() {
        TDrivenEditor driven;
        driven.Do("saveas " + folder->filePath("hall.txt"));
        WorkALevel(driven);
        const QString onScreen = driven.Ask("state");
        QVERIFY(onScreen.contains("fields 33 x 38"));
        // A copy is written within 2 seconds of the last change: wait for it to hold the last one.
        const auto copiedAsOnScreen = [&] {
            const QStringList copies = CopyFiles();
            if (copies.size() != 1 || WritingACopy(driven.Pid())) {
                return false;
            }
            try {
                const TRecoveryCopy copy = TRecoveryStore().Read(copies[0]).Copy;
                return copy.Width == 33 && copy.Height == 38;
            } catch (const std::exception&) {
                return false;  // not yet whole
            }
        };
        QTRY_VERIFY_WITH_TIMEOUT(copiedAsOnScreen(), 20000);
        driven.Kill();

        const auto editor = StartEditor();
        QCOMPARE(editor->stNotice->text(), OneToRecover);
        QCOMPARE(editor->FileName(), QString());  // start-up still shows a fresh level
        const QString listed = RecoverFirst(*editor);
        QVERIFY2(listed.startsWith("hall.txt") && listed.endsWith("33 x 38"), qPrintable(listed));
        QCOMPARE(LevelState(*editor), onScreen);
        QVERIFY(editor->Modified());
    }

    // Leaving a level with unsaved changes keeps it at that moment, with no copy due yet.
    void leavingALevelKeepsIt_data() {
        QTest::addColumn<QString>("leave");
        QTest::newRow("Exit") << "exit";
        QTest::newRow("New Level") << "new";
        QTest::newRow("Open") << "open";
        QTest::newRow("a drop") << "drop";
    }
    void leavingALevelKeepsIt() {
        QFETCH(QString, leave);
        WriteAll(folder->filePath("other.txt"),
                 "Other\r\nterrain 1\r\nbackground 1\r\nwater clear\r\nxxx\r\n");
        TDrivenEditor driven;
        WorkALevel(driven);
        const QString onScreen = driven.Ask("state");
        if (leave == "exit") {
            driven.Do("exit");
            QVERIFY(driven.Exited());
        } else {
            driven.Do(leave == "new" ? QStringLiteral("new")
                                     : leave + u' ' + folder->filePath("other.txt"));
            QVERIFY(driven.Ask("state") != onScreen);
            driven.Kill();  // right away
        }
        const auto editor = StartEditor();
        QCOMPARE(editor->stNotice->text(), OneToRecover);
        const QString listed = RecoverFirst(*editor);
        QVERIFY2(listed.startsWith("not saved yet"), qPrintable(listed));
        QCOMPARE(LevelState(*editor), onScreen);
    }

    // A kill while the copy is being written leaves the copy written before it, whole.
    void aKillInTheMiddleOfACopyLeavesTheOneBeforeWhole() {
        // A level of 16 million cells, whose copy takes a while to write.
        const QString big = folder->filePath("big.txt");
        {
            QFile file(big);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("Big\r\nterrain 1\r\nbackground 1\r\nwater clear\r\n");
            const QByteArray row = QByteArray(4096, ' ') + "\r\n";
            for (int y = 0; y < 4096; ++y) {
                file.write(row);
            }
        }
        TDrivenEditor driven;
        driven.Do("open " + big);
        driven.Do(QStringLiteral("tile 1 1 %1").arg(tile::Treasure));
        QTRY_VERIFY_WITH_TIMEOUT(CopyFiles().size() == 1 && !WritingACopy(driven.Pid()), 20000);
        const QString copy = CopyFiles()[0];
        const QByteArray before = ReadAll(copy);
        // Each change starts a new write within a second; the kill comes once one is under way.
        bool caught = false;
        for (int attempt = 0; attempt < 20 && !caught; ++attempt) {
            driven.Do(QStringLiteral("tile %1 2 %2").arg(attempt).arg(tile::SteelCrate));
            QElapsedTimer clock;
            clock.start();
            while (clock.elapsed() < 5000 && !(caught = WritingACopy(driven.Pid()))) {
                QTest::qWait(0);
            }
            if (caught) {
                kill(static_cast<pid_t>(driven.Pid()), SIGKILL);
                QVERIFY(ReadAll(copy) == before);  // not yet replaced
            } else {
                // Missed: the write was over before it was seen. Take it as the one before.
                QTRY_VERIFY_WITH_TIMEOUT(!WritingACopy(driven.Pid()), 20000);
            }
        }
        QVERIFY2(caught, "no write of a copy was seen under way");
        driven.Kill();
        QCOMPARE(CopyFiles(), QStringList{copy});
        const TRecoveredLevel recovered = TRecoveryStore().Read(copy);  // whole
        QCOMPARE(recovered.Copy.Width, 1000);
        QCOMPARE(LoadedLevel(ReadMapFile(recovered.MapBytes, "copy"))[1][1], TCell(tile::Treasure));
        QCOMPARE(TRecoveryStore().OfferedCount(), 1);
        // Nothing else of the cut write is left, the dead editor's lock neither.
        QCOMPARE(QDir(RecoveryFolder()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QFileInfo(copy).fileName()});
    }

    // Past a file size limit (a full disk alike) no copy can be written: the status bar says so,
    // with the reason, and the editing goes on.
    void aStateFolderThatTakesNoMoreBytesNeverStopsEditing() {
        TDrivenEditor driven(1000);  // a copy of a fresh level is about 1800 bytes
        driven.Do(QStringLiteral("tile 4 4 %1").arg(tile::Treasure));
        QElapsedTimer clock;
        clock.start();
        QString notice;
        while (clock.elapsed() < 5000 &&
               !(notice = driven.Ask("notice")).startsWith("Recovery copies cannot be written")) {
            QTest::qWait(100);
        }
        QVERIFY2(notice.startsWith("Recovery copies cannot be written: Cannot create file \"" +
                                   RecoveryFolder() + u'/') &&
                     notice.endsWith("File too large"),
                 qPrintable(notice));
        driven.Do(QStringLiteral("tile 5 5 %1").arg(tile::SteelCrate));
        driven.Do("title Still here");
        const QString state = driven.Ask("state");
        QVERIFY(state.startsWith("title Still here\n"));
        QVERIFY(state.contains("\n.....K"));
        QCOMPARE(CopyFiles(), QStringList{});
        driven.Do("exit");
        QVERIFY(driven.Exited());
    }

    // Each editor holds its own copy: none is offered while its editor runs, and a killed
    // editor's copy is offered to the other, which leaves its own alone.
    void twoEditorsAtOnceKeepTheirCopiesApart() {
        TDrivenEditor first;
        first.Do("title First");
        first.Do(QStringLiteral("tile 1 1 %1").arg(tile::Treasure));
        TDrivenEditor second;
        second.Do("title Second");
        QTRY_COMPARE_WITH_TIMEOUT(CopyFiles().size(), 2, 3000);
        QCOMPARE(first.Ask("offered"), QStringLiteral("0"));
        QCOMPARE(second.Ask("offered"), QStringLiteral("0"));
        const QString firstState = first.Ask("state");
        first.Kill();
        QCOMPARE(second.Ask("offered"), QStringLiteral("1"));
        {
            const auto editor = StartEditor();
            QCOMPARE(editor->stNotice->text(), OneToRecover);
            RecoverFirst(*editor);
            QCOMPARE(LevelState(*editor), firstState);
        }
        // The second editor's copy is its own still, and its work goes on.
        second.Do(QStringLiteral("tile 2 2 %1").arg(tile::SteelCrate));
        QCOMPARE(second.Ask("offered"), QStringLiteral("1"));  // the first's, let go again
        second.Do("exit");
        QVERIFY(second.Exited());
        const std::vector<TRecoveryCopy> offered = TRecoveryStore().Offered();
        QCOMPARE(offered.size(), std::size_t(2));
    }

  private:
    std::unique_ptr<QTemporaryDir> folder;
};

LODEFORGE_WINDOW_TEST_MAIN(RecoveryProcessTest)
#include "test_recovery_process.moc"
