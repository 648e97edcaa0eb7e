#pragma once

// What every command of lodeforge-map shares: its exit statuses, its output, its command line,
// and maps read and written as the editor reads and writes them.

#include <QByteArray>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QSaveFile>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "editing/LevelDocument.h"
#include "mapformat/LevelProperties.h"

namespace lodeforge {

// The exit statuses; in a batch the highest cause wins.
enum TExitStatus : int {
    ExitSuccess = 0,
    ExitFindings = 1,  // findings at the --fail-on level; merge: conflicts
    ExitUsage = 2,
    ExitCannotRead = 3,   // a file that could not be opened, read, or used as a map
    ExitCannotWrite = 4,  // an output that could not be written
};

inline constexpr std::string_view ProgramName = "lodeforge-map";

// Ends the program with status 2 after telling how to get help.
class TUsageError : public std::runtime_error {
  public:
    TUsageError(const std::string& message, std::string_view command)
        : std::runtime_error(message), Command(command) {}
    std::string Command;
};

// A failure with the exit status it stands for.
class TToolError : public std::runtime_error {
  public:
    TToolError(TExitStatus status, const std::string& message)
        : std::runtime_error(message), Status(status) {}
    TExitStatus Status;
};

// Writes to stdout or stderr; a refused write to stdout is remembered for
// CheckStandardOutput. Safe to call from several threads.
void Print(std::FILE* stream, std::string_view text);
// "lodeforge-map: MESSAGE" on stderr.
void PrintError(std::string_view message);
// Throws TToolError (status 4) when text did not all reach the standard output.
void CheckStandardOutput();

std::string Local(const QString& text);
std::string_view View(const QByteArray& bytes);
QByteArray Bytes(const std::string& text);

// The bytes of a file, or of the standard input for "-". Throws TToolError (status 3) when it
// cannot be opened or read.
QByteArray ReadFileBytes(const QString& path);

// A map as a fresh editor window holds it after opening the file.
struct TOpenedMap {
    TLevelDocument Document;
    TLevelProperties Properties;  // what the properties panel shows
    const TLevelGrid& Level() const { return Document.Level(); }
};

// Opens a map as the editor does into a fresh window. Messages name the file `label`, or `path`
// when it is empty. Throws TToolError (status 3) when the file cannot be read or the editor
// would refuse it.
TOpenedMap LoadMapFile(const QString& path, const QString& label = {});
// The same from bytes already read.
TOpenedMap LoadMapBytes(const QByteArray& bytes, const QString& name);

// A file replaced whole or not at all: written to a temporary file beside it, which takes its
// place only once every byte is written, so a failure leaves the old file, or no file, as it was.
// Failures throw TToolError (status 4).
class TReplacedFile {
  public:
    explicit TReplacedFile(const QString& path);

    // False, with the reason kept for Fail(), when the bytes could not be written.
    bool Write(const char* bytes, qint64 size);
    void Commit();
    [[noreturn]] void Fail() { Fail(FReason); }

  private:
    std::string Reason() const;
    [[noreturn]] void Fail(const std::string& reason);

    QString FPath;
    QSaveFile FFile;
    std::string FReason;
};

void WriteFileAtomically(const QString& path, const QByteArray& bytes);

// The map file as the editor's Save writes it.
QByteArray SavedMapBytes(const TOpenedMap& map);
QByteArray SavedMapBytes(const TLevelGrid& level, const TLevelProperties& properties);

// Whether two paths name the same file, through links too. A path that does not exist names
// no file yet.
bool IsSameFile(const QString& a, const QString& b);

// A subcommand's parsed command line; --help has already been answered when Parse returns
// false.
class TCommandLine {
  public:
    TCommandLine(std::string_view command, std::string_view help);

    void AddOption(const QCommandLineOption& option) { FParser.addOption(option); }

    // False when the command asked for help, which is then printed.
    bool Parse(const QStringList& arguments);
    [[noreturn]] void Fail(const std::string& message) const;

    QStringList Files(qsizetype minimum, qsizetype maximum) const;
    bool IsSet(const QCommandLineOption& option) const { return FParser.isSet(option); }
    QString Value(const QCommandLineOption& option) const { return FParser.value(option); }

    // A whole decimal number from `minimum` to `maximum`, or no value when the option is not
    // given.
    std::optional<int> Number(const QCommandLineOption& option, int minimum, int maximum) const;

  private:
    std::string_view FCommand;
    std::string_view FHelp;
    QCommandLineParser FParser;
    QCommandLineOption FHelpOption{{QStringLiteral("h"), QStringLiteral("help")}};
};

QCommandLineOption OutputOption();
// --jobs N: how many files a batch works on at once.
QCommandLineOption JobsOption();
// The --jobs value, by default the machine's processors.
int JobCount(const TCommandLine& commandLine, const QCommandLineOption& jobs);
// --label NAME: the name findings give a map read from the standard input.
QCommandLineOption LabelOption();

// Runs work(0) to work(count - 1) on up to `jobs` threads, each index once.
void RunJobs(int jobs, qsizetype count, const std::function<void(qsizetype)>& work);

// The status of a failure that reached a command's top, with its message printed.
TExitStatus ReportFailure(const std::exception& error);

}  // namespace lodeforge
