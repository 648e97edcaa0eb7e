// lodeforge-map against what careful Unix tools meet: devices, pipes, names that are not UTF-8,
// folders that take no new files, the standard streams, kills midway, and files made to eat
// memory. Each case is run as CI runs it, as root; where permissions matter the tool runs as
// the user "nobody".
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <functional>
#include <thread>
#include <tuple>

#include "RunTool.h"

namespace {

constexpr uid_t NobodyId = 65534;

void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray Bytes(const QString& text) {
    return QFile::encodeName(text);
}

// Runs a shell command line with the tool as "$0"; the way to hand it arguments that are not
// UTF-8 (QProcess takes text) and streams that are closed.
TRun RunShell(const QString& folder, const QByteArray& script,
              const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QString::fromUtf8(script),
                                              QStringLiteral(LODEFORGE_MAP_PROGRAM)});
    if (!process.waitForFinished(120000)) {
        return {};
    }
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

// The names in a folder as the system's bytes.
QList<QByteArray> RawEntries(const QString& folder) {
    QList<QByteArray> names;
    const QByteArray path = Bytes(folder);
    if (DIR* entries = ::opendir(path.constData())) {
        while (const dirent* entry = ::readdir(entries)) {
            const QByteArray name(entry->d_name);
            if (name != "." && name != "..") {
                names.append(name);
            }
        }
        ::closedir(entries);
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool IsCharacterDevice(const char* path) {
    struct stat status {};
    return ::stat(path, &status) == 0 && S_ISCHR(status.st_mode);
}

// The tool's peak memory in bytes and its exit status, run with `input` as its standard input.
// peak_memory forks it: a child of this test would start from the test's own memory, which the
// kernel's peak then includes.
std::pair<long long, int> PeakMemory(const QStringList& arguments, const QString& input) {
    QProcess process;
    process.start(QStringLiteral(PEAK_MEMORY_PROGRAM),
                  QStringList{input, QStringLiteral(LODEFORGE_MAP_PROGRAM)} + arguments);
    if (!process.waitForFinished(120000) || process.exitCode() != 0) {
        return {-1, -1};
    }
    const QList<QByteArray> words = process.readAllStandardOutput().trimmed().split(' ');
    if (words.size() != 2) {
        return {-1, -1};
    }
    return {words[0].toLongLong() * 1024, words[1].toInt()};
}

}  // namespace

class TestHostileFiles : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() {
        // The tests below write into pipes whose readers they end.
        std::signal(SIGPIPE, SIG_IGN);
    }

    // As root, "-o /dev/null" used to replace the machine's /dev/null with a text file.
    void devicesArePrintedIntoNeverReplaced_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("err");
        QTest::newRow("/dev/null") << "/dev/null" << 0 << QByteArray();
        QTest::newRow("/dev/full")
            << "/dev/full" << 4
            << QByteArray(
                   "lodeforge-map: Cannot create file \"/dev/full\". No space left on "
                   "device\n");
    }
    void devicesArePrintedIntoNeverReplaced() {
        QFETCH(QString, target);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, err);
        const TRun run = RunTool({"normalize", "clean.txt", "-o", target});
        QCOMPARE(run.ExitCode, exitCode);
        QCOMPARE(run.Err, err);
        QVERIFY(IsCharacterDevice(qPrintable(target)));
        QVERIFY(!RawEntries("/dev").contains(".null.lodeforge-"));
    }

    // A pipe is written into: a waiting reader gets the map; with no reader the tool fails at
    // once instead of waiting for one.
    void aPipeIsWrittenIntoAndOneWithoutAReaderFailsAtOnce() {
        QTemporaryDir folder;
        const QString pipe = folder.filePath("pipe");
        QCOMPARE(::mkfifo(qPrintable(pipe), 0600), 0);
        QElapsedTimer clock;
        clock.start();
        TRun run = RunTool({"normalize", "clean.txt", "-o", pipe});
        QCOMPARE(run.ExitCode, 4);
        QCOMPARE(run.Err, "lodeforge-map: Cannot create file \"" + Bytes(pipe) +
                              "\". It is a pipe that no program is reading from\n");
        QVERIFY2(clock.elapsed() < 60000, "the tool waited for a reader");

        const int reader = ::open(qPrintable(pipe), O_RDONLY | O_NONBLOCK);
        QVERIFY(reader >= 0);
        run = RunTool({"normalize", "clean.txt", "-o", pipe});
        QCOMPARE(run.ExitCode, 0);
        QByteArray got(4096, '\0');
        const ssize_t size = ::read(reader, got.data(), got.size());
        ::close(reader);
        QCOMPARE(got.left(static_cast<qsizetype>(size)), FileBytes(MapPath("clean.txt")));
        QCOMPARE(RawEntries(folder.path()), QList<QByteArray>{"pipe"});
    }

    // Names stay the bytes of the arguments: read and written as given, in any locale, and
    // printed as git quotes them, each byte that is not UTF-8 in octal.
    void namesThatAreNotUtf8StayTheirBytes_data() {
        QTest::addColumn<QByteArray>("locale");
        QTest::newRow("UTF-8 locale") << QByteArray("C.UTF-8");
        QTest::newRow("LC_ALL=C") << QByteArray("C");
    }
    void namesThatAreNotUtf8StayTheirBytes() {
        QFETCH(QByteArray, locale);
        QTemporaryDir folder;
        const QByteArray map = FileBytes(MapPath("clean.txt"));
        for (const QByteArray& name : {QByteArray("bad\xff.txt"), QByteArray("caf\xe9.txt")}) {
            QFile file(QFile::decodeName(Bytes(folder.path()) + '/'));
            const QByteArray path = Bytes(folder.path()) + '/' + name;
            const int out = ::open(path.constData(), O_WRONLY | O_CREAT, 0644);
            QVERIFY(out >= 0);
            QCOMPARE(::write(out, map.constData(), map.size()), ssize_t(map.size()));
            ::close(out);
        }
        const QByteArray env = "LC_ALL=" + locale + " ";
        TRun run = RunShell(folder.path(), env +
                                               "exec \"$0\" check \"$(printf 'bad\\377.txt')\" "
                                               "\"$(printf 'caf\\351.txt')\"");
        QCOMPARE(run.ExitCode, 0);
        QCOMPARE(run.Out,
                 QByteArray("\"bad\\377.txt\": no findings\n\"caf\\351.txt\": no findings\n"
                            "2 files: no findings\n"));
        run = RunShell(folder.path(), env +
                                          "exec \"$0\" normalize \"$(printf 'bad\\377.txt')\" -o "
                                          "\"$(printf 'out\\377.txt')\"");
        QCOMPARE(run.ExitCode, 0);
        QCOMPARE(RawEntries(folder.path()),
                 (QList<QByteArray>{"bad\xff.txt", "caf\xe9.txt", "out\xff.txt"}));
        QCOMPARE(FileBytes(folder.filePath("caf\uFFFD.txt")), QByteArray());  // no such name
        run = RunShell(folder.path(), env + "exec \"$0\" frame \"$(printf 'out\\377.txt')\"");
        QCOMPARE(run.ExitCode, 0);
    }

    // Where the folder takes no new files (a synced or shared folder), normalize --in-place
    // writes the file where it is, as the editor's Save does.
    void inPlaceWritesWhereTheFolderTakesNoNewFiles() {
        QTemporaryDir parent;
        const QString folder = parent.filePath("synced");
        QVERIFY(QDir(parent.path()).mkdir("synced"));
        const QString map = folder + "/flawed.txt";
        WriteBytes(map, FileBytes(MapPath("flawed.txt")));
        for (const QString& path : {parent.path(), folder, map}) {
            QVERIFY(::chown(qPrintable(path), NobodyId, NobodyId) == 0 || ::geteuid() != 0);
        }
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        // The old map is kept first among the earlier versions, so that a kill during the
        // write in place leaves it whole there.
        const QString state = parent.filePath("state");
        QVERIFY(QDir(parent.path()).mkdir("state"));
        QVERIFY(::chown(qPrintable(state), NobodyId, NobodyId) == 0 || ::geteuid() != 0);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_STATE_HOME", state);
        // The tool runs as "nobody", who may not reach the build tree (a checkout inside a
        // folder of root's alone): a copy of it goes beside the map, in the folder "nobody" owns.
        const QString tool = parent.filePath("lodeforge-map");
        QVERIFY(QFile::copy(QStringLiteral(LODEFORGE_MAP_PROGRAM), tool));
        QVERIFY(::chmod(qPrintable(tool), 0755) == 0);
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(folder);
        process.setChildProcessModifier([] {
            if (::geteuid() == 0) {
                ::setgroups(0, nullptr);
                static_cast<void>(::setgid(NobodyId));
                static_cast<void>(::setuid(NobodyId));
            }
        });
        process.start(tool, {"normalize", "flawed.txt", "--in-place"});
        QVERIFY(process.waitForFinished(60000));
        const QByteArray err = process.readAllStandardError();
        QFile::setPermissions(
            folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QVERIFY2(process.exitCode() == 0, err.constData());
        QVERIFY(
            FileBytes(map).startsWith("Flawed\r\nterrain 0\r\nbackground 1\r\nwater clear\r\n"));
        QCOMPARE(RawEntries(folder), QList<QByteArray>{"flawed.txt"});
        const QDir kept(state + "/vantrel-lodeforge/earlier-versions");
        const QStringList maps = kept.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QCOMPARE(maps.size(), 1);
        const QStringList versions =
            QDir(kept.filePath(maps.constFirst())).entryList({"*.txt"}, QDir::Files);
        QCOMPARE(versions.size(), 1);
        QCOMPARE(FileBytes(kept.filePath(maps.constFirst() + "/" + versions.constFirst())),
                 FileBytes(MapPath("flawed.txt")));
        QCOMPARE(FileBytes(kept.filePath(maps.constFirst() + "/path")), Bytes(map));
    }

    // "-" is the standard input, and "-o -" the standard output, as a pipeline expects.
    void dashIsTheStandardInputAndOutput() {
        const QString folder = QStringLiteral(CLI_MAPS_DIR);
        TRun run = RunShell(folder, "exec \"$0\" check - < flawed.txt");
        QCOMPARE(run.ExitCode, 1);
        QVERIFY2(run.Out.startsWith("-:2:9: warning: terrain 7"), run.Out.constData());
        run = RunShell(folder, "cat clean.txt | \"$0\" normalize - -o -");
        QCOMPARE(run.ExitCode, 0);
        QCOMPARE(run.Out, FileBytes(MapPath("clean.txt")));
        run = RunShell(folder, "\"$0\" frame - < clean.txt");
        QCOMPARE(run.ExitCode, 0);
        QVERIFY(run.Out.startsWith("Clean cave\n"));
        run = RunShell(folder, "\"$0\" render clean.txt -o - --cell-size 1");
        QCOMPARE(run.ExitCode, 0);
        QVERIFY(run.Out.startsWith("\x89PNG\r\n\x1a\n"));
        run = RunShell(folder, "\"$0\" normalize - --in-place < clean.txt");
        QCOMPARE(run.ExitCode, 2);
        QVERIFY2(run.Err.contains("cannot write over the standard input"), run.Err.constData());
    }

    // Help and version text that does not reach its reader is an error, as any other output.
    void helpAndVersionIntoAClosedOrFullOutputFail_data() {
        QTest::addColumn<QByteArray>("arguments");
        QTest::addColumn<QByteArray>("output");
        for (const char* arguments : {"--help", "--version", "check --help"}) {
            QTest::addRow("%s, closed", arguments) << QByteArray(arguments) << QByteArray(">&-");
            QTest::addRow("%s, full", arguments)
                << QByteArray(arguments) << QByteArray(">/dev/full");
        }
    }
    void helpAndVersionIntoAClosedOrFullOutputFail() {
        QFETCH(QByteArray, arguments);
        QFETCH(QByteArray, output);
        const TRun run =
            RunShell(QStringLiteral(CLI_MAPS_DIR), "exec \"$0\" " + arguments + " " + output);
        QCOMPARE(run.ExitCode, 4);
        QVERIFY2(run.Err.startsWith("lodeforge-map: Cannot write the output. "),
                 run.Err.constData());
    }

    // A reader that goes away midway ("frame big.txt | head -c1") is an output that could not
    // be written, as any other: status 4 (diff: 2, its trouble) with the reason, never the
    // signal that would end the tool without a status of its own. The tool is started with the
    // signal at its default (this test ignores it, and a child would inherit that).
    void aReaderThatGoesAwayIsAWriteFailure_data() {
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("frame") << QByteArray("frame big.txt") << 4;
        QTest::newRow("check") << QByteArray("check --max-findings 100000 unknown.txt") << 4;
        QTest::newRow("diff") << QByteArray("diff big.txt checkered.txt") << 2;
    }
    void aReaderThatGoesAwayIsAWriteFailure() {
        QFETCH(QByteArray, command);
        QFETCH(int, exitCode);
        QTemporaryDir folder;
        const QByteArray header = "big\r\nterrain 1\r\nbackground 1\r\nwater clear\r\n";
        WriteBytes(folder.filePath("big.txt"),
                   header + (QByteArray(1000, 'b') + "\r\n").repeated(1000));
        WriteBytes(folder.filePath("unknown.txt"),
                   header + (QByteArray(1000, 'Q') + "\r\n").repeated(1000));
        WriteBytes(folder.filePath("checkered.txt"),
                   header + (QByteArray("b ").repeated(500) + "\r\n" +
                             QByteArray(" b").repeated(500) + "\r\n")
                                .repeated(500));
        const TRun run = RunShell(folder.path(), "{ env --default-signal=PIPE \"$0\" " + command +
                                                     " 2>err; echo $? >status; } | head -c1");
        QCOMPARE(run.Out.size(), 1);
        QCOMPARE(FileBytes(folder.filePath("status")).trimmed().toInt(), exitCode);
        const QByteArray err = FileBytes(folder.filePath("err"));
        QVERIFY2(err.startsWith("lodeforge-map: Cannot write the output. Broken pipe"),
                 err.constData());
    }

    // A name is printed as git quotes it where it needs to be: a newline in it never splits a
    // line of the report, and each line still begins with the name.
    void namesArePrintedQuotedWhereTheyNeedIt() {
        QTemporaryDir folder;
        const QByteArray map = FileBytes(MapPath("flawed.txt"));
        WriteBytes(folder.filePath("new\nline \"1\".txt"), map);
        WriteBytes(folder.filePath("plain é.txt"), map);
        TRun run = RunTool({"check", "new\nline \"1\".txt", "plain é.txt"}, folder.path());
        QCOMPARE(run.ExitCode, 1);
        const QList<QByteArray> lines = run.Out.trimmed().split('\n');
        const TRun alone = RunTool({"check", "flawed.txt"});
        // Each file's lines, then the summary of the two.
        QCOMPARE(lines.size(), 2 * alone.Out.trimmed().split('\n').size() + 1);
        QVERIFY2(lines.constLast().startsWith("2 files: "), lines.constLast().constData());
        for (const QByteArray& line : lines.first(lines.size() - 1)) {
            QVERIFY2(
                line.startsWith("\"new\\nline \\\"1\\\".txt\":") || line.startsWith("plain é.txt:"),
                line.constData());
        }
        run = RunTool({"normalize", "--check", "new\nline \"1\".txt"}, folder.path());
        QCOMPARE(run.ExitCode, 1);
        QCOMPARE(run.Out, QByteArray("\"new\\nline \\\"1\\\".txt\": not as the editor saves it\n"));
    }

    // A command that prints nothing does not fail for a closed standard output.
    void aClosedOutputIsNoFailureWhereNothingIsPrinted() {
        QTemporaryDir folder;
        const TRun run =
            RunShell(QStringLiteral(CLI_MAPS_DIR), "exec \"$0\" normalize clean.txt -o '" +
                                                       Bytes(folder.filePath("out.txt")) + "' >&-");
        QCOMPARE(run.ExitCode, 0);
        QCOMPARE(FileBytes(folder.filePath("out.txt")), FileBytes(MapPath("clean.txt")));
    }

    // A script reading check's JSON alone learns of every file it was given, and why one was
    // not read.
    void checkJsonNamesTheFilesItCannotRead() {
        const TRun run = RunTool({"check", "--format", "json", "missing.txt", "clean.txt", "."});
        QCOMPARE(run.ExitCode, 3);
        const QJsonArray files = QJsonDocument::fromJson(run.Out)["files"].toArray();
        QCOMPARE(files.size(), 3);
        QCOMPARE(files[0].toObject()["file"].toString(), QStringLiteral("missing.txt"));
        QCOMPARE(files[0].toObject()["error"].toString(),
                 QStringLiteral("Cannot open file \"missing.txt\". No such file or directory"));
        QCOMPARE(files[1].toObject()["count"].toInt(), 0);
        QCOMPARE(files[2].toObject()["error"].toString(),
                 QStringLiteral("Cannot open file \".\". It is a folder"));
        QVERIFY(run.Err.contains("Cannot open file \"missing.txt\""));
    }

    // A writer killed midway leaves its temporary file, named so that it cannot be taken for a
    // user's; the next write to that file removes it.
    void aWriteKilledMidwayLeavesOnlyATemporaryOfItsOwnNaming() {
        QTemporaryDir folder;
        const QString out = folder.filePath("out.png");
        WriteBytes(out, "old picture");
        WriteBytes(folder.filePath("out.png.AbC123"), "a user's file");
        QProcess process;
        process.start(QStringLiteral(LODEFORGE_MAP_PROGRAM),
                      {"render", MapPath("clean.txt"), "-o", out, "--scale", "64"});
        QVERIFY(process.waitForStarted());
        const QString pid = QString::number(process.processId());
        const QString temporary = ".out.png.lodeforge-" + pid + "-";
        const auto writing = [&] {
            return QDir(folder.path())
                       .entryList(QDir::Hidden | QDir::Files)
                       .filter(temporary)
                       .size() == 1;
        };
        QTRY_VERIFY_WITH_TIMEOUT(writing(), 60000);
        process.kill();
        process.waitForFinished();
        QCOMPARE(FileBytes(out), QByteArray("old picture"));
        QStringList left = QDir(folder.path()).entryList(QDir::Hidden | QDir::Files);
        QCOMPARE(left.size(), 3);
        QVERIFY(
            left.filter(QRegularExpression("^\\.out\\.png\\.lodeforge-" + pid + "-[A-Za-z0-9]{6}$"))
                .size() == 1);

        QCOMPARE(RunTool({"render", MapPath("clean.txt"), "-o", out}).ExitCode, 0);
        QCOMPARE(QDir(folder.path()).entryList(QDir::Hidden | QDir::Files),
                 (QStringList{"out.png", "out.png.AbC123"}));
        QVERIFY(FileBytes(out).startsWith("\x89PNG"));
    }

    // Reports as large as their levels: a diff of two random 1000 x 1000 levels (nearly every
    // cell changed, each its own rectangle) in every form, a check of a level of unknown
    // characters printing every one of its million findings, and the commands on maps whose
    // title is nearly the whole file, stay within four times the bytes they read and 32 MiB:
    // what they print is printed as it is found, not held.
    void peakMemoryStaysWithinABoundOnLargeReports_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("diff") << QStringList{"diff", "a.txt", "b.txt"} << 1;
        QTest::newRow("diff json")
            << QStringList{"diff", "--format", "json", "a.txt", "b.txt"} << 1;
        QTest::newRow("diff --png")
            << QStringList{"diff", "a.txt", "b.txt", "--png", "OUT.png", "--crop"} << 1;
        QTest::newRow("render") << QStringList{"render", "a.txt", "-o", "OUT.png"} << 0;
        QTest::newRow("check json, every finding")
            << QStringList{"check", "--max-findings", "100000000", "--format", "json", "q.txt"}
            << 1;
        // A title of 30 MiB, as large as the file's bound allows, is held once and printed a
        // piece at a time.
        QTest::newRow("frame, long title") << QStringList{"frame", "title.txt"} << 0;
        QTest::newRow("diff, long titles") << QStringList{"diff", "title.txt", "other.txt"} << 1;
        QTest::newRow("diff json, long titles")
            << QStringList{"diff", "--format", "json", "title.txt", "other.txt"} << 1;
        QTest::newRow("normalize, long title")
            << QStringList{"normalize", "title.txt", "-o", "out.map"} << 0;
        QTest::newRow("merge, long titles")
            << QStringList{"merge", "title.txt", "other.txt", "title.txt", "-o", "out.map"} << 0;
    }
    void peakMemoryStaysWithinABoundOnLargeReports() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        static QTemporaryDir folder;
        const auto write = [&](const QString& name, const std::function<char(int)>& cell) {
            QFile file(folder.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("Random\r\nterrain 1\r\nbackground 1\r\nwater clear\r\n");
            QByteArray row(1002, '\n');
            row[1000] = '\r';
            for (int y = 0; y < 1000; ++y) {
                for (int x = 0; x < 1000; ++x) {
                    row[x] = cell(y * 1000 + x);
                }
                QCOMPARE(file.write(row), row.size());
            }
        };
        if (!QFile::exists(folder.filePath("q.txt"))) {
            // Every tile's character but those a level holds once, and a space.
            const QByteArray tiles = "xz[=]\"mwo/|<>^V()nubK+#345D ";
            std::uint32_t seed = 1;
            const auto random = [&](int) {
                seed = seed * 1103515245 + 12345;
                return tiles[static_cast<qsizetype>((seed >> 16) % tiles.size())];
            };
            write("a.txt", random);
            write("b.txt", random);
            write("q.txt", [](int) { return 'Q'; });
            for (const auto& [name, title, tile] :
                 {std::tuple("title.txt", 'T', 'b'), std::tuple("other.txt", 'U', 'K')}) {
                QFile file(folder.filePath(name));
                QVERIFY(file.open(QIODevice::WriteOnly));
                const QByteArray piece(1024 * 1024, title);
                for (int mib = 0; mib < 30; ++mib) {
                    QCOMPARE(file.write(piece), piece.size());
                }
                file.write("\r\nterrain 1\r\nbackground 1\r\nwater clear\r\n");
                const QByteArray row = QByteArray(1000, tile) + "\r\n";
                for (int y = 0; y < 1000; ++y) {
                    QCOMPARE(file.write(row), row.size());
                }
            }
        }
        qint64 read = 0;
        for (QString& argument : arguments) {
            if (argument.endsWith(".txt")) {  // an input; out.map and OUT.png are written
                read += QFileInfo(folder.filePath(argument)).size();
            }
            argument = argument.contains('.') ? folder.filePath(argument) : argument;
        }
        const auto [peak, status] = PeakMemory(arguments, QStringLiteral("/dev/null"));
        QCOMPARE(status, exitCode);
        const qint64 mib = 1024 * 1024;
#ifdef __SANITIZE_ADDRESS__
        // The address sanitizer's shadow memory, red zones and quarantine come on top.
        const qint64 bound = 2 * (4 * read + 32 * mib);
#else
        const qint64 bound = 4 * read + 32 * mib;
#endif
        qInfo("peak %lld MiB of at most %lld MiB", peak / mib, bound / mib);
        QVERIFY2(peak > 0 && peak <= bound,
                 qPrintable(
                     QStringLiteral("peak %1 MiB, bound %2 MiB").arg(peak / mib).arg(bound / mib)));
    }

    // Files made to eat memory: every command stays within four times the bytes it reads and
    // 32 MiB, and whatever passes 32 MiB is refused before or as it is read.
    void peakMemoryStaysWithinABoundOnHostileFiles_data() {
        QTest::addColumn<QString>("input");  // a name below, or a device
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        const QStringList commands[] = {
            {"check", "INPUT"},
            {"frame", "INPUT"},
            {"normalize", "INPUT", "-o", "/dev/null"},
            {"render", "INPUT", "--cell-size", "1", "-o", "OUT.png"},
        };
        const struct {
            const char* Input;
            int ExitCode;  // of frame, normalize and render; check's differs
            int CheckExitCode;
        } inputs[] = {
            {"newlines.txt", 3, 1},   // 32 MiB of line ends: 33 million empty lines
            {"too-large.txt", 3, 3},  // 2 GiB, sparse
            {"-", 3, 3},              // /dev/zero as the standard input
            {"/dev/zero", 3, 3},
            {"largest.txt", 0, 1},     // 4096 x 4096, as large as the editor takes
            {"long-lines.txt", 0, 1},  // 20 cells wide, its other lines 1000
        };
        for (const auto& input : inputs) {
            for (const QStringList& command : commands) {
                QTest::addRow("%s %s", qPrintable(command.constFirst()), input.Input)
                    << QString::fromLatin1(input.Input) << command
                    << (command.constFirst() == "check" ? input.CheckExitCode : input.ExitCode);
            }
        }
    }
    void peakMemoryStaysWithinABoundOnHostileFiles() {
        QFETCH(QString, input);
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        static QTemporaryDir folder;
        const QByteArray header = "t\nterrain 1\nbackground 1\nwater clear\n";
        const qint64 mib = 1024 * 1024;
        // The inputs are written a line at a time: a child's peak memory counts its parent's
        // from before the child started its program, so this process stays small.
        const auto writeLines = [&](const QString& name, const QByteArray& first,
                                    const QByteArray& line, qint64 size) {
            QFile file(folder.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(header + first), header.size() + first.size());
            // Whole lines, about 64 KiB at a time.
            const QByteArray block = line.repeated(std::max<qsizetype>(65536 / line.size(), 1));
            qint64 written = header.size() + first.size();
            while (written + line.size() <= size) {
                const QByteArray part =
                    written + block.size() <= size
                        ? block
                        : line.repeated(static_cast<qsizetype>((size - written) / line.size()));
                QCOMPARE(file.write(part), part.size());
                written += part.size();
            }
        };
        if (!QFile::exists(folder.filePath("newlines.txt"))) {
            writeLines("newlines.txt", "", "\n", 32 * mib);
            QFile large(folder.filePath("too-large.txt"));
            QVERIFY(large.open(QIODevice::WriteOnly) && large.resize(2048 * mib));
            const QByteArray row = QByteArray(4096, 'b') + "\r\n";
            writeLines("largest.txt", "", row, header.size() + 4096 * row.size());
            writeLines("long-lines.txt", QByteArray(20, 'b') + '\n', QByteArray(1000, 'b') + '\n',
                       32 * mib);
        }
        const QString path = input.startsWith('/') || input == "-" ? input : folder.filePath(input);
        const qint64 read = std::min(
            input.startsWith("/dev") || input == "-" ? 32 * mib + 1 : QFileInfo(path).size(),
            32 * mib + 1);
        for (QString& argument : arguments) {
            if (argument == "INPUT") {
                argument = path;
            } else if (argument == "OUT.png") {
                argument = folder.filePath(argument);
            }
        }
        const auto [peak, status] =
            PeakMemory(arguments, input == "-" ? QStringLiteral("/dev/zero") : path);
        QCOMPARE(status, exitCode);
#ifdef __SANITIZE_ADDRESS__
        // The address sanitizer's shadow memory, red zones and quarantine come on top.
        const qint64 bound = 2 * (4 * read + 32 * mib);
#else
        const qint64 bound = 4 * read + 32 * mib;
#endif
        qInfo("peak %lld MiB of at most %lld MiB", peak / mib, bound / mib);
        QVERIFY2(peak > 0 && peak <= bound,
                 qPrintable(
                     QStringLiteral("peak %1 MiB, bound %2 MiB").arg(peak / mib).arg(bound / mib)));
    }
};

QTEST_MAIN(TestHostileFiles)
#include "test_hostile_files.moc"
