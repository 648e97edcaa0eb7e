// lodeforge-map: the map file tools of Vantrel Lodeforge for scripts and CI. Every command reads
// a map exactly as the editor's Open does: through the level document's load, the rules of which
// live in the core; MapCheck lists what that load would not take as written.
#include <fcntl.h>
#include <unistd.h>
#include <QCommandLineOption>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "PngBands.h"
#include "RenderLevel.h"
#include "common/Version.h"
#include "editing/LevelDocument.h"
#include "mapformat/FramedMapText.h"
#include "mapformat/MapCheck.h"
#include "mapformat/MapFile.h"
#include "mapformat/TitleText.h"
#include "mapio/EarlierVersions.h"
#include "mapio/FileNames.h"
#include "mapio/ReadMapBytes.h"
#include "mapio/WriteMapBytes.h"

namespace lodeforge {

namespace {

constexpr std::string_view ProgramName = "lodeforge-map";
constexpr int MaxScale = 64;
constexpr int DefaultMaxFindings = 100;

constexpr std::string_view OverallHelp = R"(Usage: lodeforge-map COMMAND [OPTIONS] ...

Checks, draws and rewrites Brinehold map files exactly as the Vantrel Lodeforge editor reads
them. A FILE of "-" is the standard input, an OUT of "-" the standard output. A file larger
than 32 MiB is refused unread: no map the editor can take is that large.

Commands:
  check FILE...            report what the editor would refuse, ignore or change in each file
  render FILE -o OUT.png   draw the level with the editor's pictures
  frame FILE               print the level as text framed in "x"
  normalize FILE -o OUT    write the map back as the editor's Save would

Options:
  -h, --help               show this help; "lodeforge-map COMMAND --help" shows a command's
  --version                show the version

Exit status: 0 success, 1 findings or a failure, 2 a file that cannot be opened or a usage
error.
)";

constexpr std::string_view CheckHelp =
    R"(Usage: lodeforge-map check [--format text|json] [--max-findings N] FILE...

Reads each map file as the editor's Open would and reports one finding a line:
  FILE:LINE:COLUMN: SEVERITY: MESSAGE
COLUMN is left out when the finding concerns a whole line. An error means that the editor
refuses the file; a warning, that it opens the file but shows or saves something other than
what is written. After the first N findings of a file one line "... and K more" stands for the
rest, and one line "FILE: E errors, W warnings" (or "FILE: no findings") ends each file.

Options:
  --format FORMAT    "text" (the default) or "json": one array with an object for each file,
                     its members file, count (all its findings) and findings (the first N, each
                     an object with the members line, column (0 for a whole line), severity and
                     message); a file that cannot be read has the member error instead, the
                     message that says why
  --max-findings N   report at most N findings a file, 0 or more (default 100)
  -h, --help         show this help

Exit status: 0 no findings, 1 findings, 2 a file that cannot be opened or a usage error.
)";

constexpr std::string_view RenderHelp =
    R"(Usage: lodeforge-map render FILE -o OUT.png [--cell-size N] [--scale N] [--terrain K]

Draws the level as the editor's grid view shows it, for the width and height the editor would
show: 32 x 32 pixels per cell, empty cells black, tiles in the editor's own pictures, no grid
lines. The picture is drawn and compressed a band of rows at a time, so a level of any size
needs little memory. A picture of more than 1000000 pixels a side or 4294967295 pixels in all
is refused: PNG readers do not take it.

Options:
  -o, --output OUT.png   the PNG file to write, its name ending in ".png" ("-": the
                         standard output); it is replaced whole or not at all
  --cell-size N          draw every cell's picture N x N pixels, 1 to 32 (default 32),
                         scaled smoothly: for overview pictures of large levels
  --scale N              then draw every pixel as N x N pixels, 1 to 64 (default 1)
  --terrain K            the terrain picture terrain cells show, 1 to 4 (default: the file's
                         terrain number when it names a terrain, else 1)
  -h, --help             show this help

Exit status: 0 written, 1 the editor would refuse the map or the picture cannot be written,
2 FILE cannot be opened or a usage error.
)";

constexpr std::string_view FrameHelp = R"(Usage: lodeforge-map frame FILE

Prints the level as the editor's "View Map As Text" shows it: the four header lines as the
editor would save them, then the rows inside a frame of "x". Lines end with LF. The title's
bytes are read as Windows-1252 and printed in UTF-8, the characters the editor shows.

Options:
  -h, --help   show this help

Exit status: 0 printed, 1 the editor would refuse the map, 2 FILE cannot be opened or a usage
error.
)";

constexpr std::string_view NormalizeHelp =
    R"(Usage: lodeforge-map normalize FILE (-o OUT | --in-place)

Writes the map back as the editor's Save would after opening it: CR LF line ends, every row
padded to the width, "!" written as "G", width and height clamped to 20 to 1000, and the
header as the editor's fields would show it (an unknown terrain or background becomes 0, an
unreadable one 1, a water line naming no water type "water clear").

Options:
  -o, --output OUT   the file to write ("-": the standard output); it is replaced whole or
                     not at all, and may not be FILE itself
  --in-place         write over FILE
  -h, --help         show this help

Exit status: 0 written, 1 the editor would refuse the map or OUT cannot be written, 2 FILE
cannot be opened or a usage error.
)";

// Ends the program with status 2 after telling how to get help.
class TUsageError : public std::runtime_error {
  public:
    TUsageError(const std::string& message, std::string_view command)
        : std::runtime_error(message), Command(command) {}
    std::string Command;
};

// The system's reason the first time the standard output refused bytes; 0 while it takes them.
int StandardOutputError = 0;
// Whether the tool was started with its standard output closed: text printed there is lost.
bool StandardOutputClosed = false;

void Print(std::FILE* stream, std::string_view text) {
    if (stream == stdout && StandardOutputClosed && !text.empty() && StandardOutputError == 0) {
        StandardOutputError = EBADF;
    }
    if (std::fwrite(text.data(), 1, text.size(), stream) != text.size() && stream == stdout &&
        StandardOutputError == 0) {
        StandardOutputError = errno != 0 ? errno : EIO;
    }
}

// A command whose text did not all reach the standard output (a full disk, say) fails: a script
// would otherwise take the cut-off text for the whole.
void CheckStandardOutput() {
    if (std::fflush(stdout) != 0 && StandardOutputError == 0) {
        StandardOutputError = errno != 0 ? errno : EIO;
    }
    if (StandardOutputError != 0) {
        throw std::runtime_error(
            CannotWriteStandardOutputMessage(ReasonOfError(StandardOutputError)));
    }
}

// A standard stream the tool was started without (closed, as by "2>&-") gets /dev/null in its
// place, so that no file the tool opens takes its number and receives its text; text printed
// to a closed standard output counts as refused, so that --help into it fails.
void KeepStandardStreamsOpen() {
    for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(stream, F_GETFD) >= 0 || errno != EBADF) {
            continue;
        }
        const int nothing = ::open("/dev/null", stream == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (nothing >= 0 && nothing != stream) {
            ::dup2(nothing, stream);
            ::close(nothing);
        }
        if (stream == STDOUT_FILENO) {
            StandardOutputClosed = true;
        }
    }
}

void PrintError(std::string_view message) {
    Print(stderr, std::string(ProgramName) + ": " + std::string(message) + "\n");
}

// A map file's bytes, or the standard input's for "-". Throws TCannotReadFile: status 2.
std::string ReadFileBytes(const std::string& path) {
    return ReadMapBytes(path, TReadSource::FilesAndPipes);
}

std::string_view View(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

bool HasPngSuffix(const std::string& name) {
    std::string end = name.size() < 4 ? name : name.substr(name.size() - 4);
    std::transform(end.begin(), end.end(), end.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return end == ".png";
}

// A map as a fresh editor window holds it after opening the file.
struct TOpenedMap {
    TLevelDocument Document;
    TLevelProperties Properties;  // what the properties panel shows
    const TLevelGrid& Level() const { return Document.Level(); }
};

// Opens a map as the editor does into a fresh window. Throws TMapFileError, naming the file,
// when the editor would refuse it.
TOpenedMap LoadMapFile(const std::string& path) {
    TOpenedMap opened;
    opened.Properties = opened.Document
                            .LoadMap(ReadMapFile(ReadFileBytes(path), path), TLevelProperties{},
                                     TGridRect{}, TCellPos{})
                            .Properties;
    return opened;
}

// Writes a map file as the editor's Save does: whole or not at all, the old map kept first
// among the earlier versions.
void WriteMapFileAsSaveDoes(const std::string& path, const std::string& bytes) {
    WriteMapBytes(path, bytes, TEarlierVersions().Hook());
}

// A subcommand's parsed command line. It is read from the arguments' own bytes, so a file
// name stays exactly as given, whatever its encoding; options go by QCommandLineOption's names
// and value name. Options may stand anywhere among the files, "--" ends them, "-" is a file
// (the standard input), "--name=VALUE" and "-oVALUE" give a value in the same argument.
class TCommandLine {
  public:
    TCommandLine(std::string_view command, std::string_view help) : FCommand(command), FHelp(help) {
        AddOption(FHelpOption);
    }

    void AddOption(const QCommandLineOption& option) {
        TOption added;
        for (const QString& name : option.names()) {
            added.Names.push_back(name.toStdString());
        }
        added.TakesValue = !option.valueName().isEmpty();
        for (const QString& value : option.defaultValues()) {
            added.Default = value.toStdString();
        }
        FOptions.push_back(std::move(added));
    }

    // False when the command asked for help, which is then printed.
    bool Parse(const std::vector<std::string>& arguments) {
        bool filesOnly = false;
        for (std::size_t i = 0; i < arguments.size(); ++i) {
            const std::string& argument = arguments[i];
            if (filesOnly || argument.size() < 2 || argument.front() != '-') {
                FFiles.push_back(argument);
            } else if (argument == "--") {
                filesOnly = true;
            } else if (argument.starts_with("--")) {
                const std::size_t equals = argument.find('=');
                const std::string name = argument.substr(2, equals - 2);
                TOption& option = Find(name, "--" + name);
                if (option.TakesValue && equals != std::string::npos) {
                    option.Values.push_back(argument.substr(equals + 1));
                } else if (option.TakesValue) {
                    option.Values.push_back(NextValue(arguments, i, "--" + name));
                } else if (equals != std::string::npos) {
                    Fail("--" + name + " takes no value");
                } else {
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
                    option.Values.push_back(at + 1 < argument.size()
                                                ? argument.substr(at + 1)
                                                : NextValue(arguments, i, "-" + name));
                    break;
                }
            }
        }
        if (IsSet(FHelpOption)) {
            Print(stdout, FHelp);
            return false;
        }
        return true;
    }

    [[noreturn]] void Fail(const std::string& message) const {
        throw TUsageError(message, FCommand);
    }

    std::vector<std::string> Files(std::size_t minimum, std::size_t maximum) const {
        if (FFiles.size() < minimum) {
            Fail(minimum == 1 && maximum == 1 ? "expects one FILE" : "expects a FILE");
        }
        if (FFiles.size() > maximum) {
            Fail("expects one FILE, but got " + std::to_string(FFiles.size()));
        }
        return FFiles;
    }

    bool IsSet(const QCommandLineOption& option) const { return !Of(option).Values.empty(); }
    // The option's value as given (the last one given), bytes as they are; its default when
    // it is not given.
    std::string Value(const QCommandLineOption& option) const {
        const TOption& found = Of(option);
        return found.Values.empty() ? found.Default : found.Values.back();
    }

    // A whole decimal number from `minimum` to `maximum`, or no value when the option is not
    // given.
    std::optional<int> Number(const QCommandLineOption& option, int minimum, int maximum) const {
        if (!IsSet(option)) {
            return std::nullopt;
        }
        const std::string text = Value(option);
        bool ok = false;
        const int number = QString::fromStdString(text).toInt(&ok, 10);
        if (!ok || number < minimum || number > maximum) {
            Fail("--" + Of(option).Names.back() + " takes a number from " +
                 std::to_string(minimum) + " to " + std::to_string(maximum) + ", not \"" + text +
                 "\"");
        }
        return number;
    }

  private:
    struct TOption {
        std::vector<std::string> Names;
        bool TakesValue = false;
        std::string Default;
        std::vector<std::string> Values;  // one a time given; empty strings for a switch
    };

    TOption& Find(const std::string& name, const std::string& given) {
        for (TOption& option : FOptions) {
            if (std::find(option.Names.begin(), option.Names.end(), name) != option.Names.end()) {
                return option;
            }
        }
        Fail("unknown option \"" + given + "\"");
    }

    const TOption& Of(const QCommandLineOption& option) const {
        const std::string name = option.names().constFirst().toStdString();
        for (const TOption& known : FOptions) {
            if (known.Names.front() == name) {
                return known;
            }
        }
        Fail("unknown option \"" + name + "\"");
    }

    std::string NextValue(const std::vector<std::string>& arguments, std::size_t& i,
                          const std::string& given) const {
        if (i + 1 >= arguments.size()) {
            Fail(given + " expects a value");
        }
        return arguments[++i];
    }

    std::string_view FCommand;
    std::string_view FHelp;
    std::vector<TOption> FOptions;
    std::vector<std::string> FFiles;
    QCommandLineOption FHelpOption{{QStringLiteral("h"), QStringLiteral("help")}};
};

QCommandLineOption OutputOption() {
    return QCommandLineOption({QStringLiteral("o"), QStringLiteral("output")},
                              QStringLiteral("the file to write"), QStringLiteral("OUT"));
}

std::string FindingLine(const std::string& file, const TFinding& finding) {
    std::string text = file;
    text += ':';
    text += std::to_string(finding.Line);
    if (finding.Column > 0) {
        text += ':';
        text += std::to_string(finding.Column);
    }
    text += ": ";
    text += SeverityName(finding.Severity);
    text += ": ";
    text += finding.Message;
    text += '\n';
    return text;
}

// "2 errors, 1 warning", "no findings".
std::string FindingCounts(const std::vector<TFinding>& findings) {
    if (findings.empty()) {
        return "no findings";
    }
    const auto errors = std::count_if(findings.begin(), findings.end(), [](const TFinding& f) {
        return f.Severity == TSeverity::Error;
    });
    const auto warnings = static_cast<std::ptrdiff_t>(findings.size()) - errors;
    const auto counted = [](std::ptrdiff_t count, const std::string& what) {
        return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
    };
    return counted(errors, "error") + ", " + counted(warnings, "warning");
}

int RunCheck(const std::vector<std::string>& arguments) {
    TCommandLine commandLine("check", CheckHelp);
    const QCommandLineOption format(QStringLiteral("format"), QStringLiteral("output format"),
                                    QStringLiteral("FORMAT"), QStringLiteral("text"));
    const QCommandLineOption maxFindings(QStringLiteral("max-findings"),
                                         QStringLiteral("findings a file"), QStringLiteral("N"));
    commandLine.AddOption(format);
    commandLine.AddOption(maxFindings);
    if (!commandLine.Parse(arguments)) {
        return 0;
    }
    const int shownFindings = commandLine.Number(maxFindings, 0, std::numeric_limits<int>::max())
                                  .value_or(DefaultMaxFindings);
    const std::string formatName = commandLine.Value(format);
    if (formatName != "text" && formatName != "json") {
        commandLine.Fail("--format takes \"text\" or \"json\", not \"" + formatName + "\"");
    }
    const bool json = formatName == "json";
    const std::vector<std::string> files =
        commandLine.Files(1, std::numeric_limits<std::size_t>::max());

    int status = 0;
    QJsonArray jsonFiles;
    for (const std::string& file : files) {
        std::string bytes;
        try {
            bytes = ReadFileBytes(file);
        } catch (const TCannotReadFile& error) {
            PrintError(error.what());
            status = 2;
            if (json) {
                // A script reading the JSON alone learns of the file, and why it was not read.
                jsonFiles.append(QJsonObject{
                    {QStringLiteral("file"), ShownFileName(file)},
                    {QStringLiteral("error"), QString::fromStdString(error.what())},
                });
            }
            continue;
        }
        const std::vector<TFinding> findings = CheckMap(bytes);
        if (!findings.empty() && status == 0) {
            status = 1;
        }
        const std::size_t shown =
            std::min(findings.size(), static_cast<std::size_t>(shownFindings));
        if (json) {
            QJsonArray jsonFindings;
            for (std::size_t i = 0; i < shown; ++i) {
                const TFinding& finding = findings[i];
                jsonFindings.append(QJsonObject{
                    {QStringLiteral("line"), finding.Line},
                    {QStringLiteral("column"), finding.Column},
                    {QStringLiteral("severity"), QLatin1String(SeverityName(finding.Severity))},
                    {QStringLiteral("message"), QString::fromStdString(finding.Message)},
                });
            }
            jsonFiles.append(QJsonObject{
                {QStringLiteral("file"), ShownFileName(file)},
                {QStringLiteral("count"), static_cast<qint64>(findings.size())},
                {QStringLiteral("findings"), jsonFindings},
            });
            continue;
        }
        std::string text;
        for (std::size_t i = 0; i < shown; ++i) {
            text += FindingLine(file, findings[i]);
        }
        if (shown < findings.size()) {
            text += "... and " + std::to_string(findings.size() - shown) + " more\n";
        }
        Print(stdout, text + file + ": " + FindingCounts(findings) + "\n");
    }
    if (json) {
        Print(stdout, View(QJsonDocument(jsonFiles).toJson(QJsonDocument::Indented)));
    }
    return status;
}

int RunRender(const std::vector<std::string>& arguments) {
    TCommandLine commandLine("render", RenderHelp);
    const QCommandLineOption output = OutputOption();
    const QCommandLineOption scale(QStringLiteral("scale"), QStringLiteral("pixel size"),
                                   QStringLiteral("N"));
    const QCommandLineOption cellSize(QStringLiteral("cell-size"), QStringLiteral("cell size"),
                                      QStringLiteral("N"));
    const QCommandLineOption terrain(QStringLiteral("terrain"), QStringLiteral("terrain picture"),
                                     QStringLiteral("K"));
    for (const QCommandLineOption& option : {output, cellSize, scale, terrain}) {
        commandLine.AddOption(option);
    }
    if (!commandLine.Parse(arguments)) {
        return 0;
    }
    const std::string file = commandLine.Files(1, 1).front();
    if (!commandLine.IsSet(output)) {
        commandLine.Fail("expects -o OUT.png");
    }
    const std::string target = commandLine.Value(output);
    if (target != StandardStreamName && !HasPngSuffix(target)) {
        commandLine.Fail("writes PNG files only, and \"" + target + "\" does not end in \".png\"");
    }
    const TCellScale cellScale{commandLine.Number(cellSize, 1, FullCellSize).value_or(FullCellSize),
                               commandLine.Number(scale, 1, MaxScale).value_or(1)};
    const std::optional<int> terrainNumber = commandLine.Number(terrain, 1, TerrainTypeCount);

    const TOpenedMap map = LoadMapFile(file);
    // Terrain cells show the file's terrain; a number naming none leaves the first one shown.
    const int terrainPosition =
        terrainNumber ? *terrainNumber - 1 : std::max(map.Properties.Terrain, 0);
    const TLevelPicture picture(map.Level(), map.Properties.Width, map.Properties.Height,
                                terrainPosition, cellScale);
    if (const std::string problem = PngSizeProblem(picture.Width(), picture.Height());
        !problem.empty()) {
        throw std::runtime_error(problem + "; draw it smaller with --cell-size or --scale");
    }
    TMapFileWriter out(target);
    try {
        WritePng(
            static_cast<int>(picture.Width()), static_cast<int>(picture.Height()),
            [&](int first, int count, std::uint8_t* rows, std::size_t stride) {
                picture.DrawRows(first, count, rows, stride);
            },
            [&](const std::uint8_t* bytes, std::size_t size) {
                return out.Write(std::string_view(reinterpret_cast<const char*>(bytes), size));
            });
    } catch (const TPngSinkError&) {
        out.Fail();
    }
    out.Commit();
    return 0;
}

int RunFrame(const std::vector<std::string>& arguments) {
    TCommandLine commandLine("frame", FrameHelp);
    if (!commandLine.Parse(arguments)) {
        return 0;
    }
    const TOpenedMap map = LoadMapFile(commandLine.Files(1, 1).front());
    // The bytes are Windows-1252 text, as the editor's text map dialog reads them; the terminal
    // gets the same characters in UTF-8.
    QString text;
    for (const std::string& line : FramedMapText(map.Level(), map.Properties)) {
        text += QString::fromStdU16String(TitleText(line));
        text += u'\n';
    }
    Print(stdout, text.toUtf8().toStdString());
    return 0;
}

// Whether two paths name the same file, through links too. A path that does not exist names
// no file yet.
bool IsSameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    return a != StandardStreamName && b != StandardStreamName &&
           std::filesystem::equivalent(a, b, error);
}

int RunNormalize(const std::vector<std::string>& arguments) {
    TCommandLine commandLine("normalize", NormalizeHelp);
    const QCommandLineOption output = OutputOption();
    const QCommandLineOption inPlace(QStringLiteral("in-place"), QStringLiteral("write over FILE"));
    commandLine.AddOption(output);
    commandLine.AddOption(inPlace);
    if (!commandLine.Parse(arguments)) {
        return 0;
    }
    const std::string file = commandLine.Files(1, 1).front();
    if (commandLine.IsSet(output) == commandLine.IsSet(inPlace)) {
        commandLine.Fail("expects either -o OUT or --in-place");
    }
    if (commandLine.IsSet(inPlace) && file == StandardStreamName) {
        commandLine.Fail("cannot write over the standard input: give -o OUT");
    }
    const std::string target = commandLine.IsSet(inPlace) ? file : commandLine.Value(output);
    if (!commandLine.IsSet(inPlace) && IsSameFile(file, target)) {
        commandLine.Fail("will not write over its input \"" + file + "\" without --in-place");
    }
    const TOpenedMap map = LoadMapFile(file);
    WriteMapFileAsSaveDoes(target, WriteMapFile(map.Level(), map.Properties));
    return 0;
}

int Run(const std::vector<std::string>& arguments) {
    if (arguments.empty()) {
        throw TUsageError("expects a COMMAND", {});
    }
    const std::string& command = arguments.front();
    const std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
    if (command == "check") {
        return RunCheck(rest);
    }
    if (command == "render") {
        return RunRender(rest);
    }
    if (command == "frame") {
        return RunFrame(rest);
    }
    if (command == "normalize") {
        return RunNormalize(rest);
    }
    if (command == "-h" || command == "--help") {
        Print(stdout, OverallHelp);
        return 0;
    }
    if (command == "--version") {
        Print(stdout, std::string(ProgramName) + " " LODEFORGE_VERSION "\n");
        return 0;
    }
    throw TUsageError("unknown command \"" + command + "\"", {});
}

}  // namespace

}  // namespace lodeforge

int main(int argc, char** argv) {
    using namespace lodeforge;
    // Everything the tool says is its own: render draws into plain pixel rows and needs no GUI
    // application, and whatever Qt might still report goes unprinted.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    // Past a file size limit the write fails with EFBIG and is reported like a full disk; the
    // signal's default would end the tool without a word.
    std::signal(SIGXFSZ, SIG_IGN);
    // The arguments as the system gave them, before Qt sees them: a file name is its bytes.
    const std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);
    KeepStandardStreamsOpen();
    const QCoreApplication application(argc, argv);
    try {
        const int status = Run(arguments);
        CheckStandardOutput();
        return status;
    } catch (const TUsageError& error) {
        const std::string command =
            std::string(ProgramName) + (error.Command.empty() ? "" : " " + error.Command);
        Print(stderr, command + ": " + error.what() + "\nTry \"" + command + " --help\".\n");
        return 2;
    } catch (const TCannotReadFile& error) {
        PrintError(error.what());
        return 2;
    } catch (const std::exception& error) {
        PrintError(error.what());
        return 1;
    }
}
