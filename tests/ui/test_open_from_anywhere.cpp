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
#include <QElapsedTimer>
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
#include "widgets/ElidedLabel.h"
#include "widgets/ImageListBox.h"
#include "widgets/LabeledEdit.h"
#include "widgets/SpinEdit.h"

using namespace lodeforge;
using namespace lodeforge::testkit;

namespace {

// The processor time a process has used so far, in clock ticks (all its threads).
qint64 ProcessorTicks(qint64 pid) {
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QByteArray stat = file.readAll();
    // The fields after the command's name, which ends with the last ')': state is the first,
    // user and system time the 12th and 13th.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 12 ? fields[11].toLongLong() + fields[12].toLongLong() : -1;
}

// Whether a process has used no processor time for half a second: asked again and again (as
// QTRY_VERIFY does), true once its work is done and it waits for events.
bool Idle(qint64 pid) {
    static qint64 watched = -1;
    static qint64 lastTicks = -1;
    static QElapsedTimer unchanged;
    const qint64 ticks = ProcessorTicks(pid);
    if (pid != watched || ticks != lastTicks || !unchanged.isValid()) {
        watched = pid;
        lastTicks = ticks;
        unchanged.start();
        return false;
    }
    return ticks >= 0 && unchanged.elapsed() >= 500;
}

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

    // The arguments are the system's bytes: a name that is not UTF-8 stays exactly as given.
    void aFileNameOnTheCommandLineStaysItsBytes() {
        const std::string here = QDir::currentPath().toStdString();
        QCOMPARE(ParseCommandLine({"lodeforge", "bad\xff.txt"}).File, here + "/bad\xff.txt");
        QCOMPARE(ParseCommandLine({"lodeforge", "--", "caf\xe9.txt"}).File, here + "/caf\xe9.txt");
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

    // Files made to eat memory, named on the command line: the editor stays within four times
    // the bytes it reads and 32 MiB (it used to need 22 times a file of line ends).
    void thePeakMemoryOfAnOpenStaysWithinABound_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("32 MiB of line ends") << "newlines";
        QTest::newRow("32 MiB of long lines") << "long lines";
        QTest::newRow("2 GiB, refused unread") << "large";
    }
    void thePeakMemoryOfAnOpenStaysWithinABound() {
        QFETCH(QString, kind);
        const qint64 mib = 1024 * 1024;
        const QString path = folder->filePath("hostile.txt");
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            const QByteArray header = "t\nterrain 1\nbackground 1\nwater clear\n";
            QVERIFY(file.write(header) == header.size());
            if (kind == "large") {
                QVERIFY(file.resize(2048 * mib));
            } else {
                const QByteArray line =
                    kind == "newlines" ? QByteArray("\n") : QByteArray(1000, 'b') + '\n';
                if (kind != "newlines") {
                    QVERIFY(file.write(QByteArray(20, 'b') + '\n') == 21);
                }
                // Whole lines, about 64 KiB at a time, up to 32 MiB.
                const QByteArray block = line.repeated(65536 / line.size());
                qint64 size = file.size();
                while (size + line.size() <= 32 * mib) {
                    const QByteArray part = size + block.size() <= 32 * mib
                                                ? block
                                                : line.repeated(static_cast<qsizetype>(
                                                      (32 * mib - size) / line.size()));
                    QVERIFY(file.write(part) == part.size());
                    size += part.size();
                }
            }
        }
        const qint64 read = std::min(QFileInfo(path).size(), 32 * mib);
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        QVERIFY(::inotify_add_watch(watch, QFile::encodeName(path).constData(),
                                    IN_CLOSE_NOWRITE | IN_ATTRIB) >= 0);
        QProcess program;
        program.setProcessEnvironment(WithoutDisplay());
        program.start(QStringLiteral(LODEFORGE_PROGRAM), {"-platform", "offscreen", path});
        QVERIFY(program.waitForStarted());
        bool closed = kind == "large";  // refused unread: nothing to wait for
        const auto readAndClosed = [&] {
            alignas(inotify_event) char events[sizeof(inotify_event) + NAME_MAX + 1];
            closed = closed || ::read(watch, events, sizeof events) > 0;
            return closed;
        };
        QTRY_VERIFY_WITH_TIMEOUT(readAndClosed(), 30000);
        ::close(watch);
        // The level is built and shown (or the error box is up) after the read: wait until the
        // program has used no processor time for half a second, its work done.
        QTRY_VERIFY_WITH_TIMEOUT(Idle(program.processId()), 120000);
        QFile status(QStringLiteral("/proc/%1/status").arg(program.processId()));
        QVERIFY(status.open(QIODevice::ReadOnly));
        qint64 peak = -1;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:")) {
                peak = line.mid(6).trimmed().split(' ').constFirst().toLongLong() * 1024;
            }
        }
        program.kill();
        program.waitForFinished();
#ifdef __SANITIZE_ADDRESS__
        const qint64 bound = 2 * (4 * read + 32 * mib);  // with the sanitizer's own memory
#else
        const qint64 bound = 4 * read + 32 * mib;
#endif
        qInfo("peak %lld MiB of at most %lld MiB", peak / mib, bound / mib);
        QVERIFY2(peak > 0 && peak <= bound, qPrintable(QString::number(peak / mib)));
    }

    void aFileGivenAtStartOpensAsOpenWould() {
        const QString path = folder->filePath("start.txt");
        WriteAll(path, Map);
        ExpectNoError([&] { OpenMapAtStart(*editor, path.toStdString()); });
        QCOMPARE(editor->FileName(), path);
        QCOMPARE(editor->leTitle->text(), QStringLiteral("Dropped"));
        QCOMPARE(VisibleRows(*editor)[0], "bbb" + QString(17, u'.'));
    }

    // A name of no file yet is a new map: a fresh level that Save writes there, asking nothing.
    void aNameOfNoFileAtStartStartsANewLevelThatSaveWritesThere() {
        const QString path = folder->filePath("new-level.txt");
        editor->leTitle->setText(QStringLiteral("Before"));
        bool asked = false;
        editor->RunFileDialog = [&](QFileDialog&) -> std::optional<QString> {
            asked = true;
            return std::nullopt;
        };
        ExpectNoError([&] { OpenMapAtStart(*editor, path.toStdString()); });
        QCOMPARE(editor->FileName(), path);
        QCOMPARE(editor->leTitle->text(), QString());
        QCOMPARE(editor->Level(), TLevelGrid(40, 40));
        QCOMPARE(editor->stFileName->toolTip(), path);  // the status bar names it
        QVERIFY(!QFile::exists(path));                  // nothing is written before Save
        SelectCells(*editor, 0, 0, 2, 0);
        DoubleClickTile(*editor, 1);
        ExpectNoError([&] { Press(*editor, Qt::Key_S, Qt::ControlModifier); });
        QVERIFY(!asked);
        QCOMPARE(ReadAll(path).left(12), QByteArray("\r\nterrain 1\r"));
        QCOMPARE(SavedDifference(*editor, path), QString());
    }

    // An existing file that cannot be read, or a link to a file that is not there, is reported.
    void aFileThatCannotBeOpenedAtStartShowsTheErrorAndAFreshLevel_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");  // null: a link to no file; empty: a folder
        QTest::newRow("header only")
            << "short.txt" << QByteArray("Short\r\nterrain 3\r\nbackground 1\r\n");
        QTest::newRow("a folder") << "folder.txt" << QByteArray("");
        QTest::newRow("a link to no file") << "link.txt" << QByteArray();
    }
    void aFileThatCannotBeOpenedAtStartShowsTheErrorAndAFreshLevel() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        const QString path = folder->filePath(name);
        if (bytes.isNull()) {
            QVERIFY(QFile::link(folder->filePath("nowhere.txt"), path));
        } else if (bytes.isEmpty()) {
            QVERIFY(QDir().mkdir(path));
        } else {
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
        QVERIFY2(shown.startsWith("Cannot use file \"" + path + "\"."), qPrintable(shown));
        QCOMPARE(editor->Level()[0][0], TCell{tile::WoodenCrate});
        QVERIFY(editor->FileName().isEmpty());
    }

    // Whatever is not a regular file is refused before it is opened, by every way in: a pipe
    // nobody writes to used to hang the editor for good, /dev/zero to read until memory ran out.
    void nothingButARegularFileIsOpened_data() {
        QTest::addColumn<QString>("route");  // "menu", "command line" or "drop"
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        const QString tooLarge =
            "It is larger than 32 MiB (33554432 bytes): no map the editor can take is that large.";
        for (const char* route : {"menu", "command line", "drop"}) {
            QTest::addRow("%s, a pipe", route) << route << "pipe"
                                               << "It is a pipe, not a file.";
            QTest::addRow("%s, /dev/zero", route) << route << "/dev/zero"
                                                  << "It is a device, not a file.";
            QTest::addRow("%s, a 2 GB file", route) << route << "large" << tooLarge;
            if (QByteArray(route) != "drop") {  // a drop of a folder is not taken at all
                QTest::addRow("%s, a folder", route) << route << "folder"
                                                     << "It is a folder.";
            }
        }
    }
    void nothingButARegularFileIsOpened() {
        QFETCH(QString, route);
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QString path = kind.startsWith('/') ? kind : folder->filePath(kind);
        if (kind == "pipe") {
            QCOMPARE(::mkfifo(qPrintable(path), 0600), 0);
        } else if (kind == "folder") {
            QVERIFY(QDir(folder->path()).mkdir(kind));
        } else if (kind == "large") {
            QFile large(path);
            QVERIFY(large.open(QIODevice::WriteOnly) && large.resize(qint64{2} << 30));
        }
        SelectCells(*editor, 0, 0, 0, 0);
        editor->lbTiles->SetItemIndex(tile::WoodenCrate);
        editor->lbTilesDblClick();
        const QString shown = ErrorShownBy([&] { OpenBy(route, path); });
        QCOMPARE(shown, "Cannot open file \"" + path + "\". " + reason);
        if (route != "command line") {  // which shows a fresh level after the error
            QCOMPARE(editor->Level()[0][0], TCell{tile::WoodenCrate});
        }
        QVERIFY(editor->FileName().isEmpty());
    }

    // A name on the command line is opened as the bytes given, and saved back to them; from a
    // dialog or a drop it comes as text, where bytes that are not UTF-8 are lost: it is refused.
    void aNameThatIsNotUtf8OpensFromTheCommandLineOnly() {
        const std::string raw = folder->path().toStdString() + "/bad\xff.txt";
        const QString asText = QString::fromUtf8(raw.c_str());
        {
            const int out = ::open(raw.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            QVERIFY(out >= 0);
            QCOMPARE(::write(out, Map.constData(), Map.size()), ssize_t(Map.size()));
            ::close(out);
        }
        const QString refused = "Cannot open file \"" + asText +
                                "\". Its name holds bytes that are not UTF-8 text, which a file "
                                "dialog or a drop cannot hand on unchanged; open it from the "
                                "command line (\"lodeforge FILE\"), or rename it.";
        QCOMPARE(ErrorShownBy([&] { OpenBy("menu", asText); }), refused);
        QCOMPARE(ErrorShownBy([&] { OpenBy("drop", asText); }), refused);
        QVERIFY(editor->FileName().isEmpty());

        ExpectNoError([&] { OpenMapAtStart(*editor, raw); });
        QCOMPARE(editor->FilePath(), raw);
        QCOMPARE(editor->leTitle->text(), QStringLiteral("Dropped"));
        editor->leTitle->setText(QStringLiteral("Saved back"));
        ExpectNoError([&] { Press(*editor, Qt::Key_S, Qt::ControlModifier); });
        QByteArray saved(12, '\0');
        const int in = ::open(raw.c_str(), O_RDONLY);
        QCOMPARE(::read(in, saved.data(), saved.size()), ssize_t(12));
        ::close(in);
        QCOMPARE(saved, QByteArray("Saved back\r\n"));
        QVERIFY(!QFile::exists(asText));  // no file of the name the text stands for

        editor->RunFileDialog = [&](QFileDialog&) { return std::optional<QString>(asText); };
        QCOMPARE(ErrorShownBy(
                     [&] { Press(*editor, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier); }),
                 "Cannot create file \"" + asText + refused.mid(refused.indexOf("\". ")));
    }

    // Started where there is no display, the editor says so in one line and ends with status
    // 1, instead of Qt's several lines and an abort.
    void withoutADisplayTheEditorSaysSoInOneLine() {
        const TProcessResult run = RunEditorProgram({}, WithoutDisplay());
        QCOMPARE(run.ExitCode, 1);
        QCOMPARE(run.Out, QByteArray());
        QCOMPARE(run.Err,
                 QByteArray("lodeforge: Cannot show the window: no display was found (neither "
                            "DISPLAY nor WAYLAND_DISPLAY is set).\n"));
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
    // Opens `path` as the user would by `route`: File > Open, the command line, or a drop onto
    // the window.
    void OpenBy(const QString& route, const QString& path) {
        if (route == "menu") {
            editor->RunFileDialog = [path](QFileDialog&) { return std::optional<QString>(path); };
            Press(*editor, Qt::Key_O, Qt::ControlModifier);
        } else if (route == "command line") {
            OpenMapAtStart(*editor, path.toStdString());
        } else {
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(path)});
            const QPoint over = editor->dgLevel->mapTo(editor.get(), QPoint(50, 50));
            QCOMPARE(DragAndDrop(editor.get(), over, data, Qt::CopyAction), Qt::CopyAction);
            QCoreApplication::sendPostedEvents();
        }
    }

    std::unique_ptr<TBrineholdEditor> editor;
    std::unique_ptr<QTemporaryDir> folder;
};

LODEFORGE_WINDOW_TEST_MAIN(OpenFromAnywhereTest)
#include "test_open_from_anywhere.moc"
