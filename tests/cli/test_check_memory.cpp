// check's peak memory on inputs with a finding a cell stays within what every command may take,
// four times the file and 32 MiB, and within normalize's on the same file, whatever
// --max-findings: the findings past those shown are counted, not kept.
#include <QTemporaryDir>
#include <QTest>

#include "RunTool.h"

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

// Runs lodeforge-map in `folder` and measures its peak memory. peak_memory forks it: a child of
// this test would start from the test's own memory, which the kernel's peak then includes.
TPeak RunMeasured(const QStringList& arguments, const QString& folder) {
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral(PEAK_MEMORY_PROGRAM),
                  QStringList{"/dev/null", QStringLiteral(LODEFORGE_MAP_PROGRAM)} + arguments);
    if (!process.waitForFinished(120000) || process.exitCode() != 0) {
        return {};
    }
    const QList<QByteArray> words = process.readAllStandardOutput().trimmed().split(' ');
    if (words.size() != 2) {
        return {};
    }
    return {words[1].toInt(), words[0].toDouble() / 1024};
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
#if defined(__SANITIZE_ADDRESS__)
        // AddressSanitizer's shadow memory and red zones are its own: half as much again.
        const double bound = (4 * file + 32) * 1.5;
#else
        const double bound = 4 * file + 32;
#endif
        QVERIFY2(check.MiB <= bound, qPrintable(QString::number(check.MiB)));
    }
}

QTEST_MAIN(TestCheckMemory)
#include "test_check_memory.moc"
