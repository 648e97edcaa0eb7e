/*
 * Holds what the command line tool's commands share: printing, JSON output, option parsing,
 * reading and writing of maps and pictures, and running jobs on threads. Text for the standard
 * output goes through Print, which remembers the first failure under a mutex, and
 * CheckStandardOutput turns that into an error at the end. TCommandLine is filled by AddOption,
 * then Parse, and only then asked for files and values. Errors travel as exceptions, and
 * ReportFailure or FailureOutput turn them into a message and an exit status.
 */
#include "Tool.h"

#include <fcntl.h>
#include <unistd.h>

#include <QString>
#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "PngBands.h"
#include "mapformat/MapFile.h"
#include "mapformat/TitleText.h"
#include "mapio/EarlierVersions.h"
#include "mapio/FileMessages.h"
#include "mapio/ReadMapBytes.h"
#include "mapio/SaveMap.h"
#include "mapio/WriteMapBytes.h"

namespace lodeforge {

namespace {

// Guards the stream writes and the output failure state below, so that texts printed by several
// threads do not mix.
std::mutex OutputMutex;

// The system's reason the first time the standard output refused bytes; 0 while it takes them.
int StandardOutputError = 0;
// Whether the tool was started with its standard output closed: text printed there is lost.
bool StandardOutputClosed = false;
// Whether CheckStandardOutput has reported the failure.
bool StandardOutputReported = false;

}  // namespace

void Print(std::FILE* stream, std::string_view text) {
    const std::lock_guard lock(OutputMutex);
    if (stream == stdout && StandardOutputError != 0) {
        return;  // the command fails at its end; the rest would go nowhere
    }
    // A closed output has been replaced by /dev/null, which accepts everything, so the loss has to
    // be recorded by hand. Empty text loses nothing and does not count.
    if (stream == stdout && StandardOutputClosed && !text.empty() && StandardOutputError == 0) {
        StandardOutputError = EBADF;
    }
    // A failed write to the standard error is ignored, as there is nowhere left to report it. The
    // stored reason must not be 0, which stands for no failure, so EIO fills in when errno tells
    // nothing.
    if (std::fwrite(text.data(), 1, text.size(), stream) != text.size() && stream == stdout &&
        StandardOutputError == 0) {
        StandardOutputError = errno != 0 ? errno : EIO;
    }
}

// A command whose text did not all reach the standard output (a full disk, say) fails: a script
// would otherwise take the cut-off text for the whole.
void CheckStandardOutput() {
    const std::lock_guard lock(OutputMutex);
    // Small writes may sit in the stdio buffer and fail only when flushed, so success in Print is
    // not enough.
    if (std::fflush(stdout) != 0 && StandardOutputError == 0) {
        StandardOutputError = errno != 0 ? errno : EIO;
    }
    // Told once: diff reports it with a status of its own before the tool's last look.
    if (StandardOutputError != 0 && !StandardOutputReported) {
        // Set before the throw, so that a later call does not raise the same failure again.
        StandardOutputReported = true;
        throw TToolError(ExitCannotWrite,
                         CannotWriteStandardOutputMessage(ReasonOfError(StandardOutputError)));
    }
}

// Hands the gathered text to Print in one call, so it comes out in one piece even when other
// threads print.
void TOutputStream::Flush() {
    if (!FText.empty()) {
        Print(stdout, FText);
        FText.clear();
    }
}

namespace {

// Appends the UTF-8 form of `c`, a character below U+10000.
void AppendUtf8(std::string& text, char16_t c) {
    // Seven bits fit one byte, eleven fit two and sixteen need three. U+00E9 gives 0xC0 | 3 and
    // 0x80 | 0x29, that is C3 A9; U+20AC gives E2 82 AC.
    if (c < 0x80) {
        text += static_cast<char>(c);
    } else if (c < 0x800) {
        text += static_cast<char>(0xC0 | (c >> 6));
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        text += static_cast<char>(0xE0 | (c >> 12));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Converts `text` a piece at a time, each character by `append`, into `out`.
template <typename TAppend>
void AppendConverted(TOutputStream& out, std::string_view text, TAppend append) {
    // Converting in pieces keeps the extra memory small however long the text is. A cut can fall
    // anywhere, because `append` gets one byte at a time and keeps nothing between calls.
    constexpr std::size_t Piece = 16384;
    std::string converted;
    for (std::size_t start = 0; start < text.size(); start += Piece) {
        converted.clear();
        for (const char c : text.substr(start, Piece)) {
            append(converted, c);
        }
        out << converted;
    }
}

}  // namespace

void AppendTitleUtf8(TOutputStream& out, std::string_view title) {
    AppendConverted(out, title, [](std::string& text, char c) {
        // The cast to unsigned char keeps bytes from 0x80 up from turning negative where char is
        // signed.
        AppendUtf8(text, TitleCharacter(static_cast<unsigned char>(c)));
    });
}

// Writes the inside of a JSON string; the surrounding quotes are up to the caller, as in
// TJsonWriter::String. With `title` set, every byte is a character of the title's own character
// set and is converted to UTF-8. Otherwise bytes from 0x80 up pass unchanged, so the text must
// already be UTF-8 for the JSON to be valid.
void AppendJsonString(TOutputStream& out, std::string_view text, bool title) {
    // Most text needs nothing escaped: it goes as it is.
    if (std::none_of(text.begin(), text.end(), [title](char c) {
            const auto byte = static_cast<unsigned char>(c);
            return byte < 0x20 || c == '"' || c == '\\' || (title && byte >= 0x80);
        })) {
        out << text;
        return;
    }
    AppendConverted(out, text, [title](std::string& converted, char c) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '"':
                converted += "\\\"";
                return;
            case '\\':
                converted += "\\\\";
                return;
            case '\b':
                converted += "\\b";
                return;
            case '\f':
                converted += "\\f";
                return;
            case '\n':
                converted += "\\n";
                return;
            case '\r':
                converted += "\\r";
                return;
            case '\t':
                converted += "\\t";
                return;
            default:
                break;
        }
        if (byte < 0x20) {
            constexpr std::string_view Hex = "0123456789abcdef";
            converted += "\\u00";
            converted += Hex[byte >> 4];
            converted += Hex[byte & 0xF];
        } else if (title) {
            AppendUtf8(converted, TitleCharacter(byte));
        } else {
            converted += c;
        }
    });
}

namespace {

// Four spaces a level.
std::string_view Indent(std::size_t levels) {
    static const std::string Spaces(256, ' ');
    // Deeper than 64 levels the indent stays at 256 spaces; the JSON is still valid, only less
    // neatly laid out.
    return std::string_view(Spaces).substr(0, std::min(4 * levels, Spaces.size()));
}

}  // namespace

// Writes what must stand before an item: a comma and line break if the bracket already has one,
// the indent, and the name if given. FHasItems has one entry for each open bracket, telling
// whether it holds an item yet; at the outermost level it is empty and nothing precedes the item.
// Array elements pass an empty name. Names are written as they are, so they must need no escaping.
void TJsonWriter::Item(std::string_view name) {
    if (!FHasItems.empty()) {
        if (FHasItems.back()) {
            FOut << ",\n";
        }
        FHasItems.back() = true;
        FOut << Indent(FHasItems.size());
    }
    if (!name.empty()) {
        FOut << '"' << name << "\": ";
    }
}

// The bracket is itself an item of the one around it, so Item has to run before the new level is
// pushed.
void TJsonWriter::Open(char bracket, std::string_view name) {
    Item(name);
    FOut << bracket << '\n';
    FHasItems.push_back(false);
}

// Needs an open bracket, as back() and pop_back() on an empty vector are undefined. After the last
// item only a line break is missing, since Item writes the comma only when another follows. The
// level is popped before the indent, which lines the bracket up with the line that opened it, and
// closing the outermost one ends the text with a line break.
void TJsonWriter::Close(char bracket) {
    if (FHasItems.back()) {
        FOut << '\n';
    }
    FHasItems.pop_back();
    FOut << Indent(FHasItems.size()) << bracket;
    if (FHasItems.empty()) {
        FOut << '\n';
    }
}

// `json` must be finished JSON, such as a number or true; it is neither quoted nor escaped.
void TJsonWriter::Value(std::string_view name, std::string_view json) {
    Item(name);
    FOut << json;
}

void TJsonWriter::String(std::string_view name, std::string_view text, bool title) {
    Item(name);
    FOut << '"';
    AppendJsonString(FOut, text, title);
    FOut << '"';
}

// Fills standard descriptors that were closed at the start with /dev/null. Otherwise the next file
// opened would get the free number, and text meant for the terminal would be written into that
// file. It therefore has to run before anything else opens a file, and before threads start,
// because it sets StandardOutputClosed without the lock.
void KeepStandardStreamsOpen() {
    for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(stream, F_GETFD) >= 0 || errno != EBADF) {
            continue;
        }
        const int nothing = ::open("/dev/null", stream == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        // open gives the lowest free number, which normally is the wanted one already; only
        // another number has to be moved over.
        if (nothing >= 0 && nothing != stream) {
            ::dup2(nothing, stream);
            ::close(nothing);
        }
        // Noted so that Print can report lost text; a command that prints nothing there does not
        // fail for it.
        if (stream == STDOUT_FILENO) {
            StandardOutputClosed = true;
        }
    }
}

void PrintError(std::string_view message) {
    // Joined into one string first, so that the line is written under a single lock.
    Print(stderr, std::string(ProgramName) + ": " + std::string(message) + "\n");
}

// The view points into `bytes` and is good only while that array lives unchanged.
std::string_view View(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

namespace {

// The length of the UTF-8 sequence at the start of `text`, or 0 when it is none (a stray or
// missing continuation byte, an overlong form, a surrogate, past U+10FFFF).
std::size_t Utf8Length(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    // The lead byte sets the length. 0x80 to 0xBF are continuation bytes, 0xC0 and 0xC1 could only
    // begin overlong forms, and 0xF5 and up would lie past U+10FFFF.
    const std::size_t length = lead < 0x80   ? 1
                               : lead < 0xC2 ? 0
                               : lead < 0xE0 ? 2
                               : lead < 0xF0 ? 3
                               : lead < 0xF5 ? 4
                                             : 0;
    if (length == 0 || length > text.size()) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            return 0;
        }
    }
    // For four leads the second byte has a narrower range: E0 80 80 would be overlong, ED A0 80 is
    // the surrogate U+D800, F0 80 80 80 is overlong and F4 90 80 80 is U+110000. Each of these
    // leads has a length of at least 3, so byte(1) has been checked to exist.
    if ((lead == 0xE0 && byte(1) < 0xA0) || (lead == 0xED && byte(1) > 0x9F) ||
        (lead == 0xF0 && byte(1) < 0x90) || (lead == 0xF4 && byte(1) > 0x8F)) {
        return 0;
    }
    return length;
}

}  // namespace

// Returns the name unchanged if all of it can be shown as it is, else in double quotes with
// C-style escapes, so that a line break or a broken byte cannot upset the line it is printed in.
// Valid UTF-8 sequences of several bytes are copied whole and do not call for quotes.
std::string QuotedFileName(std::string_view name) {
    std::string quoted = "\"";
    bool needed = false;
    for (std::size_t at = 0; at < name.size();) {
        const auto byte = static_cast<unsigned char>(name[at]);
        const std::size_t length = Utf8Length(name.substr(at));
        if (length > 1) {
            quoted.append(name.substr(at, length));
            at += length;
            continue;
        }
        ++at;
        constexpr std::string_view Named = "\a\b\t\n\v\f\r";
        // Each letter stands at the same index as its character in Named; the two strings must
        // keep the same order.
        constexpr std::string_view Letters = "abtnvfr";
        if (const std::size_t named = Named.find(static_cast<char>(byte));
            named != std::string_view::npos) {
            quoted += '\\';
            quoted += Letters[named];
        } else if (byte == '"' || byte == '\\') {
            quoted += '\\';
            quoted += static_cast<char>(byte);
        } else if (length == 0 || byte < 0x20 || byte == 0x7F) {
            // Three octal digits, always padded: byte 0x1B becomes \033 and a stray 0xFF becomes
            // \377.
            quoted += '\\';
            quoted += static_cast<char>('0' + (byte >> 6));
            quoted += static_cast<char>('0' + ((byte >> 3) & 7));
            quoted += static_cast<char>('0' + (byte & 7));
        } else {
            quoted += static_cast<char>(byte);
            // An ordinary character skips the line below that marks the quotes as needed.
            continue;
        }
        needed = true;
    }
    return needed ? quoted + "\"" : std::string(name);
}

bool HasPngSuffix(const std::string& name) {
    // Names shorter than the suffix are taken whole, as size() - 4 would wrap around.
    std::string end = name.size() < 4 ? name : name.substr(name.size() - 4);
    // Folds only A to Z, so the result does not depend on the locale.
    std::transform(end.begin(), end.end(), end.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return end == ".png";
}

// `shownName` replaces the path as the name handed on with the read; when empty, the path itself
// is used.
std::string ReadFileBytes(const std::string& path, const std::string& shownName) {
    return ReadMapBytes(path, TReadSource::FilesAndPipes, shownName.empty() ? path : shownName);
}

namespace {

// The map put into a fresh document. The title is kept once, in the properties: the document
// (which the tool asks for its cells alone) is given none, since a title may be as large as the
// file.
TOpenedMap OpenedMap(TMapFile map) {
    // The title must leave the map before LoadMap sees it, and return to the properties only after
    // they have been assigned, or the assignment would overwrite it.
    std::string title = std::move(map.Title);
    TOpenedMap opened;
    opened.Properties =
        opened.Document.LoadMap(map, TLevelProperties{}, TGridRect{}, TCellPos{}).Properties;
    opened.Properties.Title = std::move(title);
    return opened;
}

}  // namespace

TOpenedMap LoadMapBytes(std::string_view bytes, const std::string& name) {
    return OpenedMap(ReadMapFile(bytes, name));
}

TOpenedMap LoadMapFile(const std::string& path, const std::string& label) {
    const std::string name = label.empty() ? path : label;
    TMapFile map;
    {
        // The bytes go once read: the map holds what it needs of them.
        const std::string bytes = ReadFileBytes(path, name);
        map = ReadMapFile(bytes, name);
    }
    return OpenedMap(std::move(map));
}

void WriteFileAtomically(const std::string& path, std::string_view bytes) {
    // The save of both programs; where the old map cannot be kept and the save goes on, it says
    // so on the standard error, as the editor's status bar does.
    SaveMapFile(path, bytes, EarlierVersionsBackUp(), [&path](const std::string& why) {
        std::fprintf(stderr, "lodeforge-map: %s: %s\n", path.c_str(), why.c_str());
    });
}

void WritePngFile(const std::string& target, std::int64_t width, std::int64_t height,
                  const std::function<void(int first, int count, std::uint8_t* rows,
                                           std::size_t stride)>& drawRows,
                  const std::string& smaller) {
    // Checked before the writer is created, so a refused size never gets as far as the target. It
    // also keeps both sides within MaxPngSide, which makes the casts to int below lossless.
    if (const std::string problem = PngSizeProblem(width, height); !problem.empty()) {
        throw TToolError(ExitCannotWrite, problem + "; " + smaller);
    }
    TMapFileWriter out(target);
    try {
        WritePng(static_cast<int>(width), static_cast<int>(height), drawRows,
                 [&](const std::uint8_t* bytes, std::size_t size) {
                     return out.Write(std::string_view(reinterpret_cast<const char*>(bytes), size));
                 });
    } catch (const TPngSinkError&) {
        // TPngSinkError only says that Write returned false; the reason is with the writer, so it
        // is left to report the failure. Other exceptions, such as one from drawRows, pass through
        // without reaching Commit.
        out.Fail();
    }
    out.Commit();
}

std::string SavedMapBytes(const TLevelGrid& level, const TLevelProperties& properties) {
    return WriteMapFile(level, properties);
}

std::string SavedMapBytes(const TOpenedMap& map) {
    return SavedMapBytes(map.Level(), map.Properties);
}

// Compares the files themselves and not the spelling of their paths, so a link and its target
// count as the same. The error overload returns false instead of throwing when the check fails, as
// for an output that does not exist yet. The standard stream's name is never looked up as a file.
bool IsSameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    return a != StandardStreamName && b != StandardStreamName &&
           std::filesystem::equivalent(a, b, error);
}

TCommandLine::TCommandLine(std::string_view command, std::string_view help)
    : FCommand(command), FHelp(help) {
    // Every command thus knows the help option without adding it, and Parse can ask for it.
    AddOption(FHelpOption);
}

// The order of the names matters: Of finds an option by its first name, and Number shows the last
// one after "--", so the long name belongs at the end.
void TCommandLine::AddOption(const QCommandLineOption& option) {
    TOption added;
    for (const QString& name : option.names()) {
        added.Names.push_back(name.toStdString());
    }
    added.TakesValue = !option.valueName().isEmpty();
    // Of several default values the last one stays.
    for (const QString& value : option.defaultValues()) {
        added.Default = value.toStdString();
    }
    FOptions.push_back(std::move(added));
}

// Sorts the arguments into files and option values, and throws for an unknown option or a missing
// or unwanted value. Returns false when help was asked for and printed, in which case there is
// nothing more to run. Files and options may be mixed in any order.
bool TCommandLine::Parse(const std::vector<std::string>& arguments) {
    bool filesOnly = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // A lone "-" or an empty argument is too short to be an option and counts as a file; after
        // "--" everything does.
        if (filesOnly || argument.size() < 2 || argument.front() != '-') {
            FFiles.push_back(argument);
        } else if (argument == "--") {
            filesOnly = true;
        } else if (argument.starts_with("--")) {
            const std::size_t equals = argument.find('=');
            // For "--jobs=4" equals is 6 and the name is the 4 characters from index 2. Without
            // "=" the position is npos, and the huge length simply runs to the end.
            const std::string name = argument.substr(2, equals - 2);
            TOption& option = Find(name, "--" + name);
            if (option.TakesValue && equals != std::string::npos) {
                option.Values.push_back(argument.substr(equals + 1));
            } else if (option.TakesValue) {
                option.Values.push_back(NextValue(arguments, i, "--" + name));
            } else if (equals != std::string::npos) {
                Fail("--" + name + " takes no value");
            } else {
                // An option without a value leaves an empty entry, which records that it was
                // given.
                option.Values.emplace_back();
            }
        } else {
            // Short options, several in one argument ("-h"), the last one perhaps with its
            // value ("-oOUT").
            for (std::size_t at = 1; at < argument.size(); ++at) {
                const std::string name(1, argument[at]);
                TOption& option = Find(name, "-" + name);
                if (!option.TakesValue) {
                    option.Values.emplace_back();
                    continue;
                }
                // In "-hoOUT", h takes no value and the loop goes on; o takes the rest, "OUT".
                // With nothing after it, the next argument is the value. Either way the argument
                // is used up, hence the break.
                option.Values.push_back(at + 1 < argument.size()
                                            ? argument.substr(at + 1)
                                            : NextValue(arguments, i, "-" + name));
                break;
            }
        }
    }
    // Looked at only after all arguments have been read, so a wrong option is reported even beside
    // a request for help.
    if (IsSet(FHelpOption)) {
        Print(stdout, FHelp);
        return false;
    }
    return true;
}

void TCommandLine::Fail(const std::string& message) const {
    // Always throws; Find and Of rely on that, as they have nothing to return after calling it.
    throw TUsageError(message, FCommand);
}

void TCommandLine::RefuseWritingOverInputs(const std::vector<std::string>& inputs,
                                           const std::string& output,
                                           std::string_view instead) const {
    for (const std::string& input : inputs) {
        if (IsSameFile(input, output)) {
            Fail("will not write over its input \"" + input + "\"" + std::string(instead));
        }
    }
}

// Gives the files only if their number lies between the two bounds. With a minimum and maximum of
// 2, three files give "expects 2 files, but got 3".
std::vector<std::string> TCommandLine::Files(std::size_t minimum, std::size_t maximum) const {
    if (FFiles.size() < minimum) {
        Fail(minimum == 1 && maximum == 1 ? "expects one FILE"
             : minimum <= 1               ? "expects a FILE"
                                          : "expects " + std::to_string(minimum) + " files");
    }
    if (FFiles.size() > maximum) {
        Fail((maximum == 1 ? std::string("expects one FILE")
                           : "expects " + std::to_string(maximum) + " files") +
             ", but got " + std::to_string(FFiles.size()));
    }
    return FFiles;
}

std::string TCommandLine::Value(const QCommandLineOption& option) const {
    const TOption& found = Of(option);
    // An option given more than once takes its last value; the default counts only if it was not
    // given at all.
    return found.Values.empty() ? found.Default : found.Values.back();
}

std::optional<int> TCommandLine::Number(const QCommandLineOption& option, int minimum,
                                        int maximum) const {
    // An option not given yields nullopt even if it has a default value, so the caller chooses the
    // fallback.
    if (!IsSet(option)) {
        return std::nullopt;
    }
    const std::string text = Value(option);
    bool ok = false;
    const int number = QString::fromStdString(text).toInt(&ok, 10);
    // toInt clears `ok` for text that is no number, for empty text and for one too large for int,
    // so these fail like a number out of range.
    if (!ok || number < minimum || number > maximum) {
        Fail("--" + Of(option).Names.back() + " takes a number from " + std::to_string(minimum) +
             " to " + std::to_string(maximum) + ", not \"" + text + "\"");
    }
    return number;
}

// Searches all names of an option for what the user typed; `given` is the same name with its
// dashes, for the message.
TCommandLine::TOption& TCommandLine::Find(const std::string& name, const std::string& given) {
    for (TOption& option : FOptions) {
        if (std::find(option.Names.begin(), option.Names.end(), name) != option.Names.end()) {
            return option;
        }
    }
    Fail("unknown option \"" + given + "\"");
}

const TCommandLine::TOption& TCommandLine::Of(const QCommandLineOption& option) const {
    // The first name identifies the option, so it must have been added with AddOption and no two
    // may share it.
    const std::string name = option.names().constFirst().toStdString();
    for (const TOption& known : FOptions) {
        if (known.Names.front() == name) {
            return known;
        }
    }
    Fail("unknown option \"" + name + "\"");
}

std::string TCommandLine::NextValue(const std::vector<std::string>& arguments, std::size_t& i,
                                    const std::string& given) const {
    if (i + 1 >= arguments.size()) {
        Fail(given + " expects a value");
    }
    // Moves the caller's index on, so that Parse does not read the value again as an argument. The
    // value is taken as it stands, even if it begins with a dash.
    return arguments[++i];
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
    // hardware_concurrency may return 0 when the number is not known; at least one job must
    // remain.
    const int processors = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    return commandLine.Number(jobs, 1, MaxJobs).value_or(processors);
}

// Reads what Linux estimates can be used without swapping, in bytes. Gives nullopt where the file
// or the line is absent, which callers must not take for no memory.
std::optional<std::int64_t> AvailableMemory() {
    std::FILE* meminfo = std::fopen("/proc/meminfo", "r");
    if (meminfo == nullptr) {
        return std::nullopt;
    }
    std::optional<std::int64_t> available;
    std::array<char, 256> line{};
    while (std::fgets(line.data(), static_cast<int>(line.size()), meminfo) != nullptr) {
        long long kib = 0;
        if (std::sscanf(line.data(), "MemAvailable: %lld kB", &kib) == 1) {
            // The kernel counts in units of 1024 bytes: 2048 kB gives 2097152.
            available = std::int64_t{kib} * 1024;
            break;
        }
    }
    std::fclose(meminfo);
    return available;
}

int JobCount(const TCommandLine& commandLine, const QCommandLineOption& jobs,
             const std::vector<std::string>& files, TJobMemory memory) {
    // A number the user gave is not reduced for memory, and fewer than two files cannot run side
    // by side anyway.
    if (commandLine.IsSet(jobs) || files.size() < 2) {
        return JobCount(commandLine, jobs);
    }
    // The largest file sets what a job may take; the standard input may hold up to the bound.
    std::int64_t largest = 0;
    for (const std::string& file : files) {
        std::error_code error;
        const std::uintmax_t size = file == StandardStreamName
                                        ? static_cast<std::uintmax_t>(MaxMapFileBytes)
                                        : std::filesystem::file_size(file, error);
        // A file whose size cannot be had is left out here; file_size would return the largest
        // possible number for it, and the failure shows when the file is read.
        if (!error) {
            largest = std::max(largest, static_cast<std::int64_t>(
                                            std::min<std::uintmax_t>(size, MaxMapFileBytes)));
        }
    }
    const int processors = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const std::optional<std::int64_t> available = AvailableMemory();
    if (!available) {
        return processors;
    }
    // Each job is reckoned as if it had the largest file. With a Base of 1000, a PerFileByte of 3
    // and a largest file of 200 bytes, that is 1600 bytes a job.
    return DefaultJobCount(processors, *available, memory.Base + memory.PerFileByte * largest);
}

QCommandLineOption LabelOption() {
    return QCommandLineOption(QStringLiteral("label"),
                              QStringLiteral("the name of the map read from standard input"),
                              QStringLiteral("NAME"));
}

std::string NameOf(const std::string& file, const TCommandLine& commandLine,
                   const QCommandLineOption& label) {
    // The label applies to the standard input alone; a named file keeps its own name even when a
    // label is given.
    return file == StandardStreamName && commandLine.IsSet(label) ? commandLine.Value(label) : file;
}

// Calls `work` once for every index below `count` and returns when all are done. With several
// threads the calls overlap and finish in no fixed order, so `work` must guard what it shares. It
// must also let no exception out there, as one leaving a thread's function ends the program; with
// one thread it runs in order and exceptions reach the caller.
void RunJobs(int jobs, std::size_t count, const std::function<void(std::size_t)>& work) {
    const auto threads =
        static_cast<int>(std::min<std::size_t>(count, static_cast<std::size_t>(std::max(jobs, 1))));
    if (threads <= 1) {
        for (std::size_t i = 0; i < count; ++i) {
            work(i);
        }
        return;
    }
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    workers.reserve(static_cast<std::size_t>(threads));
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            // Fetching and raising the counter is one atomic step, so no index goes to two
            // threads, and a thread that finishes early takes the next. Each thread stops at its
            // first index past the end: with 5 items and 3 threads the counter ends at 8.
            for (std::size_t i = next++; i < count; i = next++) {
                work(i);
            }
        });
    }
    for (std::thread& worker : workers) {
        // The threads use `next`, `count` and `work` by reference, so all must end before this
        // function returns.
        worker.join();
    }
}

namespace {

TExitStatus StatusOfFailure(const std::exception& error) {
    // An error that carries its own status keeps it; the others are sorted by type, with input
    // that could not be read or understood told apart from the rest.
    if (const auto* tool = dynamic_cast<const TToolError*>(&error)) {
        return tool->Status;
    }
    if (dynamic_cast<const TCannotReadFile*>(&error) != nullptr ||
        dynamic_cast<const TMapFileError*>(&error) != nullptr) {
        return ExitCannotRead;
    }
    return ExitCannotWrite;  // a file not written, or memory or the system failed the output
}

}  // namespace

TExitStatus ReportFailure(const std::exception& error) {
    PrintError(error.what());
    return StatusOfFailure(error);
}

// The same line and status as ReportFailure, but returned instead of printed, so that a batch can
// put it out in its turn.
TBatchOutput FailureOutput(const std::exception& error) {
    return {StatusOfFailure(error),
            {},
            std::string(ProgramName) + ": " + std::string(error.what()) + "\n"};
}

}  // namespace lodeforge
