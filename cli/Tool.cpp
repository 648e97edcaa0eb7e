#include "Tool.h"

#include <QFile>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "mapformat/MapFile.h"

namespace lodeforge {

namespace {

std::mutex OutputMutex;

// The system's reason the first time the standard output refused bytes; 0 while it takes them.
int StandardOutputError = 0;

}  // namespace

void Print(std::FILE* stream, std::string_view text) {
    const std::lock_guard lock(OutputMutex);
    if (std::fwrite(text.data(), 1, text.size(), stream) != text.size() && stream == stdout &&
        StandardOutputError == 0) {
        StandardOutputError = errno != 0 ? errno : EIO;
    }
}

// A command whose text did not all reach the standard output (a full disk, say) fails: a script
// would otherwise take the cut-off text for the whole.
void CheckStandardOutput() {
    const std::lock_guard lock(OutputMutex);
    if (std::fflush(stdout) != 0 && StandardOutputError == 0) {
        StandardOutputError = errno != 0 ? errno : EIO;
    }
    if (StandardOutputError != 0) {
        throw TToolError(ExitCannotWrite, std::string("Cannot write the output. ") +
                                              std::strerror(StandardOutputError));
    }
}

void PrintError(std::string_view message) {
    Print(stderr, std::string(ProgramName) + ": " + std::string(message) + "\n");
}

std::string Local(const QString& text) {
    return text.toLocal8Bit().toStdString();
}

std::string_view View(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

QByteArray Bytes(const std::string& text) {
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

QByteArray ReadFileBytes(const QString& path) {
    QFile file;
    const bool standardInput = path == QLatin1String("-");
    const bool opened = standardInput ? file.open(stdin, QIODevice::ReadOnly)
                                      : (file.setFileName(path), file.open(QIODevice::ReadOnly));
    const QString name = standardInput ? QStringLiteral("standard input") : path;
    if (!opened) {
        throw TToolError(ExitCannotRead,
                         "Cannot open file \"" + Local(name) + "\". " + Local(file.errorString()));
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        throw TToolError(ExitCannotRead,
                         "Cannot open file \"" + Local(name) + "\". " + Local(file.errorString()));
    }
    return bytes;
}

TOpenedMap LoadMapBytes(const QByteArray& bytes, const QString& name) {
    TOpenedMap opened;
    try {
        const TLoadedMap loaded = opened.Document.LoadMap(ReadMapFile(View(bytes), Local(name)));
        opened.Properties = loaded.Properties.AppliedTo(TLevelProperties{});
    } catch (const TMapFileError& error) {
        throw TToolError(ExitCannotRead, error.what());
    }
    return opened;
}

TOpenedMap LoadMapFile(const QString& path, const QString& label) {
    return LoadMapBytes(ReadFileBytes(path), label.isEmpty() ? path : label);
}

TReplacedFile::TReplacedFile(const QString& path) : FPath(path), FFile(path) {
    if (!FFile.open(QIODevice::WriteOnly)) {
        Fail(Local(FFile.errorString()));
    }
}

bool TReplacedFile::Write(const char* bytes, qint64 size) {
    errno = 0;
    if (FFile.write(bytes, size) == size) {
        return true;
    }
    FReason = Reason();
    return false;
}

// The flush is asked for on its own: commit() would replace the old file even when the last
// buffered bytes could not be written.
void TReplacedFile::Commit() {
    errno = 0;
    if (!FFile.flush()) {
        Fail(Reason());
    }
    errno = 0;
    if (!FFile.commit()) {
        Fail(Reason());
    }
}

// A failed write or flush leaves QSaveFile's own message at "Unknown error", so the system's
// reason comes first; errno is cleared before each call for that.
std::string TReplacedFile::Reason() const {
    const int error = errno;
    return error != 0 ? std::string(std::strerror(error)) : Local(FFile.errorString());
}

void TReplacedFile::Fail(const std::string& reason) {
    FFile.cancelWriting();
    throw TToolError(ExitCannotWrite, "Cannot create file \"" + Local(FPath) + "\". " + reason);
}

void WriteFileAtomically(const QString& path, const QByteArray& bytes) {
    TReplacedFile file(path);
    if (!file.Write(bytes.constData(), bytes.size())) {
        file.Fail();
    }
    file.Commit();
}

QByteArray SavedMapBytes(const TLevelGrid& level, const TLevelProperties& properties) {
    return Bytes(WriteMapFile(level, properties));
}

QByteArray SavedMapBytes(const TOpenedMap& map) {
    return SavedMapBytes(map.Level(), map.Properties);
}

bool IsSameFile(const QString& a, const QString& b) {
    std::error_code error;
    return std::filesystem::equivalent(QFile::encodeName(a).toStdString(),
                                       QFile::encodeName(b).toStdString(), error);
}

TCommandLine::TCommandLine(std::string_view command, std::string_view help)
    : FCommand(command), FHelp(help) {
    FParser.addOption(FHelpOption);
}

bool TCommandLine::Parse(const QStringList& arguments) {
    if (!FParser.parse(QStringList{QString::fromUtf8(FCommand.data(),
                                                     static_cast<qsizetype>(FCommand.size()))} +
                       arguments)) {
        Fail(Local(FParser.errorText()));
    }
    if (FParser.isSet(FHelpOption)) {
        Print(stdout, FHelp);
        return false;
    }
    return true;
}

void TCommandLine::Fail(const std::string& message) const {
    throw TUsageError(message, FCommand);
}

QStringList TCommandLine::Files(qsizetype minimum, qsizetype maximum) const {
    const QStringList files = FParser.positionalArguments();
    if (files.size() < minimum) {
        Fail(minimum == 1 && maximum == 1 ? "expects one FILE"
             : minimum <= 1               ? "expects a FILE"
                                          : "expects " + std::to_string(minimum) + " files");
    }
    if (files.size() > maximum) {
        Fail((maximum == 1 ? std::string("expects one FILE")
                           : "expects " + std::to_string(maximum) + " files") +
             ", but got " + std::to_string(files.size()));
    }
    return files;
}

std::optional<int> TCommandLine::Number(const QCommandLineOption& option, int minimum,
                                        int maximum) const {
    if (!IsSet(option)) {
        return std::nullopt;
    }
    bool ok = false;
    const int number = Value(option).toInt(&ok, 10);
    if (!ok || number < minimum || number > maximum) {
        Fail("--" + Local(option.names().constLast()) + " takes a number from " +
             std::to_string(minimum) + " to " + std::to_string(maximum) + ", not \"" +
             Local(Value(option)) + "\"");
    }
    return number;
}

QCommandLineOption OutputOption() {
    return QCommandLineOption({QStringLiteral("o"), QStringLiteral("output")},
                              QStringLiteral("the file to write"), QStringLiteral("OUT"));
}

QCommandLineOption JobsOption() {
    return QCommandLineOption(QStringLiteral("jobs"), QStringLiteral("files at once"),
                              QStringLiteral("N"));
}

int JobCount(const TCommandLine& commandLine, const QCommandLineOption& jobs) {
    constexpr int MaxJobs = 1024;
    const int processors = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    return commandLine.Number(jobs, 1, MaxJobs).value_or(processors);
}

QCommandLineOption LabelOption() {
    return QCommandLineOption(QStringLiteral("label"),
                              QStringLiteral("the name of the map read from standard input"),
                              QStringLiteral("NAME"));
}

void RunJobs(int jobs, qsizetype count, const std::function<void(qsizetype)>& work) {
    const int threads = static_cast<int>(std::clamp<qsizetype>(count, 0, std::max(jobs, 1)));
    if (threads <= 1) {
        for (qsizetype i = 0; i < count; ++i) {
            work(i);
        }
        return;
    }
    std::atomic<qsizetype> next{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            for (qsizetype i = next++; i < count; i = next++) {
                work(i);
            }
        });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
}

TExitStatus ReportFailure(const std::exception& error) {
    PrintError(error.what());
    if (const auto* tool = dynamic_cast<const TToolError*>(&error)) {
        return tool->Status;
    }
    return ExitCannotWrite;  // memory or the system failed the output
}

}  // namespace lodeforge
