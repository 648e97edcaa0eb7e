// lodeforge-map: the map file tools of Vantrel Lodeforge for scripts and CI. Every command reads
// a map exactly as the editor's Open does: through the level document's load, the rules of which
// live in the core; MapCheck lists what that load would not take as written.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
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
#include "editing/LevelDocument.h"
#include "mapformat/FramedMapText.h"
#include "mapformat/MapCheck.h"
#include "mapformat/MapFile.h"
#include "mapformat/TitleText.h"

namespace lodeforge {

namespace {

constexpr std::string_view ProgramName = "lodeforge-map";
constexpr int MaxScale = 64;
constexpr int DefaultMaxFindings = 100;

constexpr std::string_view OverallHelp = R"(Usage: lodeforge-map COMMAND [OPTIONS] ...

Checks, draws and rewrites Brinehold map files exactly as the Vantrel Lodeforge editor reads
them.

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
                     message)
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
  -o, --output OUT.png   the PNG file to write, its name ending in ".png"; it is replaced
                         whole or not at all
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
  -o, --output OUT   the file to write; it is replaced whole or not at all, and may not be
                     FILE itself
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

// A file that cannot be opened for reading: status 2.
class TCannotOpen : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The system's reason the first time the standard output refused bytes; 0 while it takes them.
int StandardOutputError = 0;

void Print(std::FILE* stream, std::string_view text) {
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
        throw std::runtime_error(std::string("Cannot write the output. ") +
                                 std::strerror(StandardOutputError));
    }
}

void PrintError(std::string_view message) {
    Print(stderr, std::string(ProgramName) + ": " + std::string(message) + "\n");
}

std::string Local(const QString& text) {
    return text.toLocal8Bit().toStdString();
}

QByteArray ReadFileBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw TCannotOpen("Cannot open file \"" + Local(path) + "\". " + Local(file.errorString()));
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        throw TCannotOpen("Cannot open file \"" + Local(path) + "\". " + Local(file.errorString()));
    }
    return bytes;
}

std::string_view View(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

// A map as a fresh editor window holds it after opening the file.
struct TOpenedMap {
    TLevelDocument Document;
    TLevelProperties Properties;  // what the properties panel shows
    const TLevelGrid& Level() const { return Document.Level(); }
};

// Opens a map as the editor does into a fresh window. Throws TMapFileError, naming the file,
// when the editor would refuse it.
TOpenedMap LoadMapFile(const QString& path) {
    TOpenedMap opened;
    const TLoadedMap loaded =
        opened.Document.LoadMap(ReadMapFile(View(ReadFileBytes(path)), Local(path)));
    opened.Properties = loaded.Properties.AppliedTo(TLevelProperties{});
    return opened;
}

// A file replaced whole or not at all: written to a temporary file beside it, which takes its
// place only once every byte is written, so a failure leaves the old file, or no file, as it was.
class TReplacedFile {
  public:
    explicit TReplacedFile(const QString& path) : FPath(path), FFile(path) {
        if (!FFile.open(QIODevice::WriteOnly)) {
            Fail(Local(FFile.errorString()));
        }
    }

    // False, with the reason kept for Fail(), when the bytes could not be written.
    bool Write(const char* bytes, qint64 size) {
        errno = 0;
        if (FFile.write(bytes, size) == size) {
            return true;
        }
        FReason = Reason();
        return false;
    }

    // The flush is asked for on its own: commit() would replace the old file even when the last
    // buffered bytes could not be written.
    void Commit() {
        errno = 0;
        if (!FFile.flush()) {
            Fail(Reason());
        }
        errno = 0;
        if (!FFile.commit()) {
            Fail(Reason());
        }
    }

    [[noreturn]] void Fail() { Fail(FReason); }

  private:
    // A failed write or flush leaves QSaveFile's own message at "Unknown error", so the system's
    // reason comes first; errno is cleared before each call for that.
    std::string Reason() const {
        const int error = errno;
        return error != 0 ? std::string(std::strerror(error)) : Local(FFile.errorString());
    }

    [[noreturn]] void Fail(const std::string& reason) {
        FFile.cancelWriting();
        throw std::runtime_error("Cannot create file \"" + Local(FPath) + "\". " + reason);
    }

    QString FPath;
    QSaveFile FFile;
    std::string FReason;
};

void WriteFileAtomically(const QString& path, const QByteArray& bytes) {
    TReplacedFile file(path);
    if (!file.Write(bytes.constData(), bytes.size())) {
        file.Fail();
    }
    file.Commit();
}

QByteArray Bytes(const std::string& text) {
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// A subcommand's parsed command line; --help has already been answered when Parse returns
// true.
class TCommandLine {
  public:
    TCommandLine(std::string_view command, std::string_view help) : FCommand(command), FHelp(help) {
        FParser.addOption(FHelpOption);
    }

    void AddOption(const QCommandLineOption& option) { FParser.addOption(option); }

    // False when the command asked for help, which is then printed.
    bool Parse(const QStringList& arguments) {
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

    [[noreturn]] void Fail(const std::string& message) const {
        throw TUsageError(message, FCommand);
    }

    QStringList Files(qsizetype minimum, qsizetype maximum) const {
        const QStringList files = FParser.positionalArguments();
        if (files.size() < minimum) {
            Fail(minimum == 1 && maximum == 1 ? "expects one FILE" : "expects a FILE");
        }
        if (files.size() > maximum) {
            Fail("expects one FILE, but got " + std::to_string(files.size()));
        }
        return files;
    }

    bool IsSet(const QCommandLineOption& option) const { return FParser.isSet(option); }
    QString Value(const QCommandLineOption& option) const { return FParser.value(option); }

    // A whole decimal number from `minimum` to `maximum`, or no value when the option is not
    // given.
    std::optional<int> Number(const QCommandLineOption& option, int minimum, int maximum) const {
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

  private:
    std::string_view FCommand;
    std::string_view FHelp;
    QCommandLineParser FParser;
    QCommandLineOption FHelpOption{{QStringLiteral("h"), QStringLiteral("help")}};
};

QCommandLineOption OutputOption() {
    return QCommandLineOption({QStringLiteral("o"), QStringLiteral("output")},
                              QStringLiteral("the file to write"), QStringLiteral("OUT"));
}

std::string FindingLine(const QString& file, const TFinding& finding) {
    std::string text = Local(file);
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

int RunCheck(const QStringList& arguments) {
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
    const QString formatName = commandLine.Value(format);
    if (formatName != QLatin1String("text") && formatName != QLatin1String("json")) {
        commandLine.Fail("--format takes \"text\" or \"json\", not \"" + Local(formatName) + "\"");
    }
    const bool json = formatName == QLatin1String("json");
    const QStringList files = commandLine.Files(1, std::numeric_limits<qsizetype>::max());

    int status = 0;
    QJsonArray jsonFiles;
    for (const QString& file : files) {
        QByteArray bytes;
        try {
            bytes = ReadFileBytes(file);
        } catch (const TCannotOpen& error) {
            PrintError(error.what());
            status = 2;
            continue;
        }
        const std::vector<TFinding> findings = CheckMap(View(bytes));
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
                {QStringLiteral("file"), file},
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
        Print(stdout, text + Local(file) + ": " + FindingCounts(findings) + "\n");
    }
    if (json) {
        Print(stdout, View(QJsonDocument(jsonFiles).toJson(QJsonDocument::Indented)));
    }
    return status;
}

int RunRender(const QStringList& arguments) {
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
    const QString file = commandLine.Files(1, 1).constFirst();
    if (!commandLine.IsSet(output)) {
        commandLine.Fail("expects -o OUT.png");
    }
    const QString target = commandLine.Value(output);
    if (!target.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)) {
        commandLine.Fail("writes PNG files only, and \"" + Local(target) +
                         "\" does not end in \".png\"");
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
        throw std::runtime_error(problem + "; draw it smaller with --cell-size");
    }
    TReplacedFile out(target);
    try {
        WritePng(
            static_cast<int>(picture.Width()), static_cast<int>(picture.Height()),
            [&](int first, int count, std::uint8_t* rows, std::size_t stride) {
                picture.DrawRows(first, count, rows, stride);
            },
            [&](const std::uint8_t* bytes, std::size_t size) {
                return out.Write(reinterpret_cast<const char*>(bytes), static_cast<qint64>(size));
            });
    } catch (const TPngSinkError&) {
        out.Fail();
    }
    out.Commit();
    return 0;
}

int RunFrame(const QStringList& arguments) {
    TCommandLine commandLine("frame", FrameHelp);
    if (!commandLine.Parse(arguments)) {
        return 0;
    }
    const TOpenedMap map = LoadMapFile(commandLine.Files(1, 1).constFirst());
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
bool IsSameFile(const QString& a, const QString& b) {
    std::error_code error;
    return std::filesystem::equivalent(QFile::encodeName(a).toStdString(),
                                       QFile::encodeName(b).toStdString(), error);
}

int RunNormalize(const QStringList& arguments) {
    TCommandLine commandLine("normalize", NormalizeHelp);
    const QCommandLineOption output = OutputOption();
    const QCommandLineOption inPlace(QStringLiteral("in-place"), QStringLiteral("write over FILE"));
    commandLine.AddOption(output);
    commandLine.AddOption(inPlace);
    if (!commandLine.Parse(arguments)) {
        return 0;
    }
    const QString file = commandLine.Files(1, 1).constFirst();
    if (commandLine.IsSet(output) == commandLine.IsSet(inPlace)) {
        commandLine.Fail("expects either -o OUT or --in-place");
    }
    const QString target = commandLine.IsSet(inPlace) ? file : commandLine.Value(output);
    if (!commandLine.IsSet(inPlace) && IsSameFile(file, target)) {
        commandLine.Fail("will not write over its input \"" + Local(file) +
                         "\" without --in-place");
    }
    const TOpenedMap map = LoadMapFile(file);
    WriteFileAtomically(target, Bytes(WriteMapFile(map.Level(), map.Properties)));
    return 0;
}

int Run(const QStringList& arguments) {
    if (arguments.isEmpty()) {
        throw TUsageError("expects a COMMAND", {});
    }
    const QString command = arguments.constFirst();
    const QStringList rest = arguments.mid(1);
    if (command == QLatin1String("check")) {
        return RunCheck(rest);
    }
    if (command == QLatin1String("render")) {
        return RunRender(rest);
    }
    if (command == QLatin1String("frame")) {
        return RunFrame(rest);
    }
    if (command == QLatin1String("normalize")) {
        return RunNormalize(rest);
    }
    if (command == QLatin1String("-h") || command == QLatin1String("--help")) {
        Print(stdout, OverallHelp);
        return 0;
    }
    if (command == QLatin1String("--version")) {
        Print(stdout, std::string(ProgramName) + " " LODEFORGE_VERSION "\n");
        return 0;
    }
    throw TUsageError("unknown command \"" + Local(command) + "\"", {});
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
    const QCoreApplication application(argc, argv);
    try {
        const int status = Run(QCoreApplication::arguments().mid(1));
        CheckStandardOutput();
        return status;
    } catch (const TUsageError& error) {
        const std::string command =
            std::string(ProgramName) + (error.Command.empty() ? "" : " " + error.Command);
        Print(stderr, command + ": " + error.what() + "\nTry \"" + command + " --help\".\n");
        return 2;
    } catch (const TCannotOpen& error) {
        PrintError(error.what());
        return 2;
    } catch (const std::exception& error) {
        PrintError(error.what());
        return 1;
    }
}
