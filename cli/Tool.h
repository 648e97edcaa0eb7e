#pragma once

// What every command of lodeforge-map shares: its exit statuses, its output, its command line,
// and maps read and written as the editor reads and writes them.

#include <QByteArray>
#include <QCommandLineOption>
#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "JobCount.h"
#include "document/LevelProperties.h"
#include "editing/LevelDocument.h"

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
// Throws TToolError (status 4) when text did not all reach the standard output; once.
void CheckStandardOutput();

// Text for the standard output gathered into pieces of about 64 KiB, each printed as it fills,
// so that a long report is written as it is made instead of being held whole.
class TOutputStream {
  public:
    TOutputStream() = default;
    TOutputStream(const TOutputStream&) = delete;
    TOutputStream& operator=(const TOutputStream&) = delete;
    ~TOutputStream() { Flush(); }

    TOutputStream& operator<<(std::string_view text) {
        FText += text;
        if (FText.size() >= PieceSize) {
            Flush();
        }
        return *this;
    }
    TOutputStream& operator<<(char c) { return *this << std::string_view(&c, 1); }
    void Flush();

  private:
    static constexpr std::size_t PieceSize = 65536;
    std::string FText;
};

// Title bytes (Windows-1252) as UTF-8, the characters the editor shows, a piece at a time.
void AppendTitleUtf8(TOutputStream& out, std::string_view title);
// Text as the body of a JSON string (without its quotes), escaped as QJsonDocument escapes it;
// `title`: the text is title bytes, given as their characters.
void AppendJsonString(TOutputStream& out, std::string_view text, bool title = false);

// JSON written as it is made, in the layout of QJsonDocument's indented form: members and
// elements each on a line of their own, four spaces deeper than their object or array. The
// members come in the order they are written.
class TJsonWriter {
  public:
    explicit TJsonWriter(TOutputStream& out) : FOut(out) {}

    // An object or array, as a member named `name` (or an element when empty).
    void Open(char bracket, std::string_view name = {});
    void Close(char bracket);
    // A member (or an element) whose value is JSON text as it stands: a number, true, null.
    void Value(std::string_view name, std::string_view json);
    void Number(std::string_view name, std::int64_t value) { Value(name, std::to_string(value)); }
    // A member whose value is a string of UTF-8 text (`title`: of title bytes), escaped.
    void String(std::string_view name, std::string_view text, bool title = false);

  private:
    void Item(std::string_view name);

    TOutputStream& FOut;
    std::vector<bool> FHasItems;  // per open object or array
};
// A standard stream the tool was started without (closed, as by "2>&-") gets /dev/null in its
// place, so that no file the tool opens takes its number and receives its text; text printed
// to a closed standard output counts as refused, so that --help into it fails.
void KeepStandardStreamsOpen();

std::string_view View(const QByteArray& bytes);

// A file name as text output shows it, quoted as git and ls quote names: as it stands when it is
// UTF-8 and holds no control character, double quote or backslash; else in double quotes with
// those escaped as C writes them ("\n", "\t", "\"", "\\", "\033") and each byte that is not
// UTF-8 in octal ("\377"), so that a newline in a name never splits a line of the report.
std::string QuotedFileName(std::string_view name);
bool HasPngSuffix(const std::string& name);

// File names are the system's bytes, as the command line gave them ("-": the standard input
// or output); they are never taken through a QString and back.

// The bytes of a map file, or of the standard input for "-", read through mapio's bounded
// reader; messages name it `shownName` (the file itself when empty). Throws TCannotReadFile
// (status 3).
std::string ReadFileBytes(const std::string& path, const std::string& shownName = {});

// A map as a fresh editor window holds it after opening the file.
struct TOpenedMap {
    TLevelDocument Document;      // for the cells: its own title is left empty
    TLevelProperties Properties;  // what the properties panel shows
    const TLevelGrid& Level() const { return Document.Level(); }
};

// Opens a map as the editor does into a fresh window. Messages name the file `label`, or `path`
// when it is empty. Throws TCannotReadFile when the file cannot be read and TMapFileError when
// the editor would refuse it (both status 3).
TOpenedMap LoadMapFile(const std::string& path, const std::string& label = {});
// The same from bytes already read.
TOpenedMap LoadMapBytes(std::string_view bytes, const std::string& name);

// Writes a map file as the editor's Save does: through mapio's whole-or-nothing writer ("-":
// the standard output), the old map kept first among the earlier versions. Throws
// TCannotWriteFile (status 4).
void WriteFileAtomically(const std::string& path, std::string_view bytes);

// Writes a picture of width x height pixels, drawn a band of rows at a time by `drawRows`, as a
// PNG file through mapio's whole-or-nothing writer ("-": the standard output). A picture too
// large for PNG is refused with status 4, `smaller` saying how to draw it smaller.
void WritePngFile(const std::string& target, std::int64_t width, std::int64_t height,
                  const std::function<void(int first, int count, std::uint8_t* rows,
                                           std::size_t stride)>& drawRows,
                  const std::string& smaller);

// The map file as the editor's Save writes it.
std::string SavedMapBytes(const TOpenedMap& map);
std::string SavedMapBytes(const TLevelGrid& level, const TLevelProperties& properties);

// Whether two paths name the same file, through links too. A path that does not exist names
// no file yet, nor does "-".
bool IsSameFile(const std::string& a, const std::string& b);

// A subcommand's parsed command line. It is read from the arguments' own bytes, so a file
// name stays exactly as given, whatever its encoding; options go by QCommandLineOption's names
// and value name. Options may stand anywhere among the files, "--" ends them, "-" is a file
// (the standard input), "--name=VALUE" and "-oVALUE" give a value in the same argument.
class TCommandLine {
  public:
    TCommandLine(std::string_view command, std::string_view help);

    void AddOption(const QCommandLineOption& option);

    // False when the command asked for help, which is then printed.
    bool Parse(const std::vector<std::string>& arguments);
    [[noreturn]] void Fail(const std::string& message) const;
    // Fails when `output` is one of the files `inputs` names (through links too): no command
    // writes over a file it reads, whatever the name's ending. `instead` follows the message.
    void RefuseWritingOverInputs(const std::vector<std::string>& inputs, const std::string& output,
                                 std::string_view instead = {}) const;

    std::vector<std::string> Files(std::size_t minimum, std::size_t maximum) const;
    bool IsSet(const QCommandLineOption& option) const { return !Of(option).Values.empty(); }
    // The option's value as given (the last one given), bytes as they are; its default when
    // it is not given.
    std::string Value(const QCommandLineOption& option) const;
    // Every value given for a repeatable option, in the order given.
    const std::vector<std::string>& Values(const QCommandLineOption& option) const {
        return Of(option).Values;
    }

    // A whole decimal number from `minimum` to `maximum`, or no value when the option is not
    // given.
    std::optional<int> Number(const QCommandLineOption& option, int minimum, int maximum) const;

  private:
    struct TOption {
        std::vector<std::string> Names;
        bool TakesValue = false;
        std::string Default;
        std::vector<std::string> Values;  // one a time given; empty strings for a switch
    };

    TOption& Find(const std::string& name, const std::string& given);
    const TOption& Of(const QCommandLineOption& option) const;
    std::string NextValue(const std::vector<std::string>& arguments, std::size_t& i,
                          const std::string& given) const;

    std::string_view FCommand;
    std::string_view FHelp;
    std::vector<TOption> FOptions;
    std::vector<std::string> FFiles;
    QCommandLineOption FHelpOption{{QStringLiteral("h"), QStringLiteral("help")}};
};

QCommandLineOption OutputOption();
// --jobs N: how many files a batch works on at once.
QCommandLineOption JobsOption();
// The --jobs value, by default the machine's processors.
int JobCount(const TCommandLine& commandLine, const QCommandLineOption& jobs);
// The --jobs value, by default DefaultJobCount for the machine's processors and available
// memory and what a job on the largest of `files` takes.
int JobCount(const TCommandLine& commandLine, const QCommandLineOption& jobs,
             const std::vector<std::string>& files, TJobMemory memory);
// The machine's available memory (MemAvailable of /proc/meminfo), or no value when unknown.
std::optional<std::int64_t> AvailableMemory();
// --label NAME: the name findings give a map read from the standard input.
QCommandLineOption LabelOption();
// The name messages give `file`: the --label value for "-" when one is given, else the file.
std::string NameOf(const std::string& file, const TCommandLine& commandLine,
                   const QCommandLineOption& label);

// Runs work(0) to work(count - 1) on up to `jobs` threads, each index once.
void RunJobs(int jobs, std::size_t count, const std::function<void(std::size_t)>& work);

// Runs produce(0) to produce(count - 1) on up to `jobs` threads and hands each result to
// `consume` in the order of the indices, one at a time, as soon as those before it are done: a
// batch's output comes in the order its files were given, whatever the jobs. No job starts
// more than twice the jobs past the first result not yet handed on, so that a slow file holds
// back a bounded number of results, not the whole batch's.
template <typename TResult>
void RunJobsInOrder(int jobs, std::size_t count, const std::function<TResult(std::size_t)>& produce,
                    const std::function<void(TResult&)>& consume) {
    const std::size_t ahead = 2 * static_cast<std::size_t>(std::max(jobs, 1));
    std::mutex mutex;
    std::condition_variable handedOn;
    std::vector<std::optional<TResult>> done(count);
    std::size_t next = 0;
    RunJobs(jobs, count, [&](std::size_t i) {
        {
            std::unique_lock lock(mutex);
            handedOn.wait(lock, [&] { return i < next + ahead; });
        }
        TResult result = produce(i);
        const std::lock_guard lock(mutex);
        done[i] = std::move(result);
        const std::size_t first = next;
        for (; next < count && done[next]; ++next) {
            consume(*done[next]);
            done[next].reset();
        }
        if (next != first) {
            handedOn.notify_all();
        }
    });
}

// What one file of a batch says: its status and the text for the standard output and error.
struct TBatchOutput {
    int Status = 0;
    std::string Out;
    std::string Err;
};

// The text ReportFailure prints for a failure ("lodeforge-map: MESSAGE"), and its status.
TBatchOutput FailureOutput(const std::exception& error);

// The status a failure stands for (TToolError's own; a file not read or not used 3, one not
// written 4), with its message printed.
TExitStatus ReportFailure(const std::exception& error);

}  // namespace lodeforge
