// Ways into the editor besides File > Open: the command line (`lodeforge [FILE]`, --help,
// --version), a map file dropped onto the window, and file dialogs that start where the maps
// are.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "EditorTestSupport.h"
#include "common/Version.h"
#include "document/Palette.h"
#include "ui/CommandLine.h"
#include "widgets/ImageListBox.h"
#include "widgets/LabeledEdit.h"
#include "widgets/SpinEdit.h"

using namespace lodeforge;
using namespace lodeforge::testkit;

namespace {

const QByteArray Map = "Dropped\r\nterrain 2\r\nbackground 1\r\nwater dark\r\nbbb\r\n";

struct TProcessResult {
    int ExitCode = -1;
    QByteArray Out;
    QByteArray Err;
};

// Runs the installed-to-be program as a user would start it from a shell.
TProcessResult RunEditorProgram(const QStringList& arguments, const QProcessEnvironment& env) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(LODEFORGE_PROGRAM), arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

// An environment with no display at all: no window could be shown in it.
QProcessEnvironment WithoutDisplay() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        env.remove(QString::fromLatin1(name));
    }
    return env;
}

// A drag as Qt delivers one: it enters, moves, and is dropped only where the entry was
// taken. The drag offers a copy or a move and proposes `proposed`, as a file manager does;
// what the target took is returned, Qt::IgnoreAction for a drag it did not take.
Qt::DropAction DragAndDrop(QWidget* target, QPoint at, const QMimeData& data,
                           Qt::DropAction proposed = Qt::MoveAction) {
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, {});
    enter.setDropAction(proposed);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) {
        return Qt::IgnoreAction;
    }
    QDragMoveEvent move(at, offered, &data, Qt::LeftButton, {});
    move.setDropAction(proposed);
    QApplication::sendEvent(target, &move);
    if (!move.isAccepted()) {
        return Qt::IgnoreAction;
    }
    QDropEvent drop(at, offered, &data, Qt::LeftButton, {});
    drop.setDropAction(proposed);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
}

QProcessEnvironment Offscreen() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

}  // namespace

class OpenFromAnywhereTest : public QObject {
    Q_OBJECT
  private slots:
    void init() {
        editor = StartEditor();
        folder = std::make_unique<QTemporaryDir>();
    }
    void cleanup() {
        editor.reset();
        folder.reset();
    }

    void theCommandLineIsReadAsTheUserMeantIt_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("request");
        QTest::addColumn<QString>("file");
        using R = TEditorCommandLine::TRequest;
        const QString here = QDir::currentPath();
        QTest::newRow("nothing") << QStringList{} << int(R::Edit) << QString();
        QTest::newRow("a file") << QStringList{"/maps/a.txt"} << int(R::Edit) << "/maps/a.txt";
        QTest::newRow("a relative file") << QStringList{"a.txt"} << int(R::Edit) << here + "/a.txt";
        QTest::newRow("a file named like an option")
            << QStringList{"--", "-odd.txt"} << int(R::Edit) << here + "/-odd.txt";
        QTest::newRow("--help") << QStringList{"--help"} << int(R::Help) << QString();
        QTest::newRow("-h with a file") << QStringList{"a.txt", "-h"} << int(R::Help) << QString();
        QTest::newRow("--version") << QStringList{"--version"} << int(R::Version) << QString();
        QTest::newRow("-v") << QStringList{"-v"} << int(R::Version) << QString();
        QTest::newRow("--help besides an option Qt takes")
            << QStringList{"-platform", "offscreen", "--help"} << int(R::Help) << QString();
        QTest::newRow("an unknown option")
            << QStringList{"--bogus"} << int(R::UsageError) << QString();
        QTest::newRow("two files")
            << QStringList{"a.txt", "b.txt"} << int(R::UsageError) << QString();
    }
    void theCommandLineIsReadAsTheUserMeantIt() {
        QFETCH(QStringList, arguments);
        QFETCH(int, request);
        QFETCH(QString, file);
        std::vector<std::string> argv{"lodeforge"};
        for (const QString& argument : arguments) {
            argv.push_back(argument.toStdString());
        }
        const TEditorCommandLine line = ParseCommandLine(argv);
        QCOMPARE(int(line.Request), request);
        QCOMPARE(QString::fromStdString(line.File), file);
        QCOMPARE(line.Problem.isEmpty(), request != int(TEditorCommandLine::TRequest::UsageError));
    }

    void helpAndVersionPrintAndEndWithoutAWindow_data() {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QByteArray>("printed");
        QTest::newRow("--help") << "--help" << CommandLineHelp().toUtf8();
        QTest::newRow("-h") << "-h" << CommandLineHelp().toUtf8();
        QTest::newRow("--version")
            << "--version" << QByteArray("lodeforge " LODEFORGE_VERSION "\n");
        QTest::newRow("-v") << "-v" << QByteArray("lodeforge " LODEFORGE_VERSION "\n");
    }
    void helpAndVersionPrintAndEndWithoutAWindow() {
        QFETCH(QString, option);
        QFETCH(QByteArray, printed);
        // With no display a window could not even be tried: the answer comes before.
        const TProcessResult run = RunEditorProgram({option}, WithoutDisplay());
        QCOMPARE(run.ExitCode, 0);
        QCOMPARE(run.Out, printed);
        QCOMPARE(run.Err, QByteArray());
    }

    void aBadCommandLineIsRefusedWithStatusTwo_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("said");
        QTest::newRow("unknown option") << QStringList{"--bogus"} << QByteArray("bogus");
        QTest::newRow("two files")
            << QStringList{"a.txt", "b.txt"} << QByteArray("at most one FILE");
    }
    void aBadCommandLineIsRefusedWithStatusTwo() {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, said);
        const TProcessResult run = RunEditorProgram(arguments, Offscreen());
        QCOMPARE(run.ExitCode, 2);
        QCOMPARE(run.Out, QByteArray());
        QVERIFY2(run.Err.startsWith("lodeforge: ") && run.Err.contains(said) &&
                     run.Err.contains("lodeforge --help"),
                 run.Err.constData());
    }

    // The program hands the file on its command line to the editor: the editor opens it for
    // reading and closes it once read (the file system reports both), and goes on.
    void theProgramOpensTheFileNamedOnItsCommandLine() {
        const QString file = folder->filePath("level.txt");
        WriteAll(file, Map);
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        QVERIFY(watch >= 0);
        QVERIFY(::inotify_add_watch(watch, QFile::encodeName(file).constData(), IN_CLOSE_NOWRITE) >=
                0);
        QProcess program;
        // Qt's own options go before the file, as a desktop's launcher may put them.
        program.setProcessEnvironment(WithoutDisplay());
        program.start(QStringLiteral(LODEFORGE_PROGRAM), {"-platform", "offscreen", file});
        QVERIFY(program.waitForStarted());
        bool closed = false;  // kept: QTRY_VERIFY asks once more at the end
        const auto readAndClosed = [&] {
            alignas(inotify_event) char events[sizeof(inotify_event) + NAME_MAX + 1];
            closed = closed || ::read(watch, events, sizeof events) > 0;
            return closed;
        };
        QTRY_VERIFY_WITH_TIMEOUT(readAndClosed(), 20000);
        ::close(watch);
        // It took the file from its command line and goes on.
        QVERIFY2(program.state() == QProcess::Running, program.readAllStandardError().constData());
        program.kill();
        program.waitForFinished();
    }

    void aFileGivenAtStartOpensAsOpenWould() {
        const QString path = folder->filePath("start.txt");
        WriteAll(path, Map);
        ExpectNoError([&] { OpenMapAtStart(*editor, path.toStdString()); });
        QCOMPARE(editor->FileName(), path);
        QCOMPARE(editor->leTitle->text(), QStringLiteral("Dropped"));
        QCOMPARE(VisibleRows(*editor)[0], "bbb" + QString(17, u'.'));
    }

    void aFileThatCannotBeOpenedAtStartShowsTheErrorAndAFreshLevel_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");  // null: no such file
        QTest::newRow("missing") << "missing.txt" << QByteArray();
        QTest::newRow("header only")
            << "short.txt" << QByteArray("Short\r\nterrain 3\r\nbackground 1\r\n");
    }
    void aFileThatCannotBeOpenedAtStartShowsTheErrorAndAFreshLevel() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        const QString path = folder->filePath(name);
        if (!bytes.isNull()) {
            WriteAll(path, bytes);
        }
        const QString shown = ErrorShownBy([&] { OpenMapAtStart(*editor, path.toStdString()); });
        QVERIFY2(shown.contains(path), qPrintable(shown));
        QCOMPARE(editor->Level(), TLevelGrid(40, 40));
        QCOMPARE(editor->seWidth->Text(), QStringLiteral("40"));
        QCOMPARE(editor->leTitle->text(), QString());
        QCOMPARE(editor->cbTerrainType->currentIndex(), 0);
        QVERIFY(editor->FileName().isEmpty());
    }

    // Qt hands a drag to the innermost widget under the pointer that takes drops: the window
    // itself over the grid, the palette and the panels, a field over a field.
    void aMapFileDroppedOntoTheWindowOpens_data() {
        QTest::addColumn<QString>("target");
        QTest::newRow("over the grid") << "window";
        QTest::newRow("over the title field") << "title";
    }
    void aMapFileDroppedOntoTheWindowOpens() {
        QFETCH(QString, target);
        const QString path = folder->filePath("dropped.txt");
        WriteAll(path, Map);
        QWidget* widget = target == "window" ? static_cast<QWidget*>(editor.get())
                                             : static_cast<QWidget*>(editor->leTitle);
        const QPoint at = target == "window" ? editor->dgLevel->mapTo(editor.get(), QPoint(50, 50))
                                             : QPoint(5, 5);
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        data.setText(path);  // file managers offer the path as text too

        ExpectNoError([&] {
            // A move would tell the file manager to delete the file: the drop is a copy.
            QCOMPARE(DragAndDrop(widget, at, data, Qt::MoveAction), Qt::CopyAction);
            QTRY_COMPARE(editor->FileName(), path);
        });
        QVERIFY(QFile::exists(path));
        QCOMPARE(editor->leTitle->text(), QStringLiteral("Dropped"));  // not the path typed in
        QCOMPARE(editor->cbTerrainType->currentIndex(), 1);
        QCOMPARE(VisibleRows(*editor)[0], "bbb" + QString(17, u'.'));
    }

    void aDroppedFileThatCannotBeOpenedShowsTheErrorAndChangesNothing() {
        const QString path = folder->filePath("short.txt");
        WriteAll(path, "Short\r\nterrain 3\r\n");
        SelectCells(*editor, 0, 0, 0, 0);
        editor->lbTiles->SetItemIndex(tile::WoodenCrate);
        editor->lbTilesDblClick();
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        const QPoint over = editor->dgLevel->mapTo(editor.get(), QPoint(50, 50));
        const QString shown = ErrorShownBy([&] {
            QCOMPARE(DragAndDrop(editor.get(), over, data, Qt::CopyAction), Qt::CopyAction);
            // The file is opened once the drop is over, by a queued call.
            QCoreApplication::sendPostedEvents();
        });
        QVERIFY2(shown.startsWith("Cannot open file \"" + path + "\"."), qPrintable(shown));
        QCOMPARE(editor->Level()[0][0], TCell{tile::WoodenCrate});
        QVERIFY(editor->FileName().isEmpty());
    }

    void dragsCarryingNoSingleMapFileAreNotTaken_data() {
        QTest::addColumn<QList<QUrl>>("urls");
        QTest::addColumn<QString>("text");
        const QString file = QDir::temp().filePath("a.txt");
        QTest::newRow("text alone") << QList<QUrl>{} << "some text";
        QTest::newRow("two files")
            << QList<QUrl>{QUrl::fromLocalFile(file), QUrl::fromLocalFile(file + "2")} << QString();
        QTest::newRow("a folder") << QList<QUrl>{QUrl::fromLocalFile(QDir::tempPath())}
                                  << QString();
        QTest::newRow("a web address")
            << QList<QUrl>{QUrl(QStringLiteral("https://example.org/a.txt"))} << QString();
    }
    void dragsCarryingNoSingleMapFileAreNotTaken() {
        QFETCH(QList<QUrl>, urls);
        QFETCH(QString, text);
        QMimeData data;
        if (!urls.isEmpty()) {
            data.setUrls(urls);
        }
        if (!text.isEmpty()) {
            data.setText(text);
        }
        const QPoint over = editor->dgLevel->mapTo(editor.get(), QPoint(50, 50));
        QCOMPARE(DragAndDrop(editor.get(), over, data), Qt::IgnoreAction);
    }

    // Each dialog starts in the folder of the current map, or of the last one this run used.
    void theFileDialogsStartWhereTheMapsAre() {
        QDir(folder->path()).mkdir("a");
        QDir(folder->path()).mkdir("b");
        const QString first = folder->filePath("a/first.txt");
        WriteAll(first, Map);
        QStringList startedIn;
        std::optional<QString> choice;
        editor->RunFileDialog = [&](QFileDialog& dialog) {
            startedIn << dialog.directory().absolutePath();
            return std::exchange(choice, std::nullopt);
        };
        const QString a = folder->filePath("a"), b = folder->filePath("b");

        choice = first;
        Press(*editor, Qt::Key_O, Qt::ControlModifier);  // opens a/first.txt
        Press(*editor, Qt::Key_O, Qt::ControlModifier);  // the current map's folder
        Press(*editor, Qt::Key_N, Qt::ControlModifier);  // no current map now
        choice = folder->filePath("b/second.txt");
        Press(*editor, Qt::Key_S, Qt::ControlModifier);  // the last map's folder; saves in b
        Press(*editor, Qt::Key_N, Qt::ControlModifier);
        Press(*editor, Qt::Key_O, Qt::ControlModifier);  // the last map's folder: b
        QCOMPARE(startedIn.mid(1), (QStringList{a, a, b}));
        QVERIFY(QFile::exists(folder->filePath("b/second.txt")));
    }

  private:
    std::unique_ptr<TBrineholdEditor> editor;
    std::unique_ptr<QTemporaryDir> folder;
};

LODEFORGE_WINDOW_TEST_MAIN(OpenFromAnywhereTest)
#include "test_open_from_anywhere.moc"
