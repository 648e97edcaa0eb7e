// check's peak memory on inputs with a finding a cell stays within what every command may take,
// four times the file and 32 MiB, and within normalize's on the same file, whatever
// --max-findings: the findings past those shown are counted, not kept.
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "RunTool.h"

extern char** environ;

namespace {

void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

struct TPeak {
    int ExitCode = -1;
    double MiB = 0;  // the largest resident set of the run
};

// Runs lodeforge-map in `folder`, its output thrown away, and measures its peak memory.
TPeak RunMeasured(const QStringList& arguments, const QString& folder) {
    std::vector<std::string> strings{LODEFORGE_MAP_PROGRAM};
    for (const QString& argument : arguments) {
        strings.push_back(QFile::encodeName(argument).toStdString());
    }
    const std::string where = QFile::encodeName(folder).toStdString();
    std::vector<char*> pointers;
    for (std::string& text : strings) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, where.c_str());
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, pointers[0], &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    if (failed != 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status)) {
        return {};
    }
    return {WEXITSTATUS(status), static_cast<double>(usage.ru_maxrss) / 1024};
}

QByteArray Map(char fill, int width, int height) {
    QByteArray bytes = "Hostile\r\nterrain 1\r\nbackground 1\r\nwater clear\r\n";
    const QByteArray row = QByteArray(width, fill) + "\r\n";
    bytes.reserve(bytes.size() + row.size() * height);
    for (int i = 0; i < height; ++i) {
        bytes += row;
    }
    return bytes;
}

}  // namespace

class TestCheckMemory : public QObject {
    Q_OBJECT
  private slots:
    void checkMemoryDoesNotGrowWithItsFindings();
};

void TestCheckMemory::checkMemoryDoesNotGrowWithItsFindings() {
    QTemporaryDir folder;
    // The smaller file first: the figure only grows.
    const QList<std::tuple<const char*, QByteArray, QStringList>> cases{
        {"no-tile.txt", Map('Q', 998, 999), {"--max-findings", "0"}},
        {"no-tile.txt", Map('Q', 998, 999), {}},
        {"hearts.txt", Map('L', 4096, 4096), {}},
    };
    for (const auto& [name, bytes, options] : cases) {
        WriteBytes(folder.filePath(name), bytes);
        const TPeak check =
            RunMeasured(QStringList{"check"} + options + QStringList{name}, folder.path());
        QCOMPARE(check.ExitCode, 1);
        const TPeak normalize = RunMeasured({"normalize", name, "-o", "out.txt"}, folder.path());
        QCOMPARE(normalize.ExitCode, 0);
        const double file = static_cast<double>(bytes.size()) / (1024 * 1024);
        qInfo("%s %s: check %.1f MiB, normalize %.1f MiB, file %.1f MiB", name,
              qPrintable(options.join(' ')), check.MiB, normalize.MiB, file);
        QVERIFY2(check.MiB <= normalize.MiB + 16, qPrintable(QString::number(check.MiB)));
#if !defined(__SANITIZE_ADDRESS__)
        // Sanitizers' shadow memory is theirs: the bound is the program's own.
        QVERIFY2(check.MiB <= 4 * file + 32, qPrintable(QString::number(check.MiB)));
#endif
    }
}

QTEST_MAIN(TestCheckMemory)
#include "test_check_memory.moc"
