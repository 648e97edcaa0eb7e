// lodeforge-map: the map file tools of Vantrel Lodeforge for scripts and CI. Every command reads
// a map exactly as the editor's Open does; the rules live in the core and in MapCheck/LoadedMap.
#include <QBuffer>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "LoadedMap.h"
#include "MapCheck.h"
#include "RenderLevel.h"
#include "mapformat/FramedMapText.h"
#include "mapformat/MapFile.h"

namespace lodeforge {

namespace {

constexpr std::string_view ProgramName = "lodeforge-map";
// RenderHelp spells out this limit in its text, so the two have to change together.
constexpr int MaxScale = 64;

// Print writes the help texts as they stand: they bring their own line ends and start right after
// the opening parenthesis, so that no blank line comes first.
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

constexpr std::string_view CheckHelp = R"(Usage: lodeforge-map check [--format text|json] FILE...

Reads each map file as the editor's Open would and reports one finding a line:
  FILE:LINE:COLUMN: SEVERITY: MESSAGE
COLUMN is left out when the finding concerns a whole line. An error means that the editor
refuses the file; a warning, that it opens the file but shows or saves something other than
what is written.

Options:
  --format FORMAT   "text" (the default) or "json": one array of objects with the members
                    file, line, column (0 for a whole line), severity and message
  -h, --help        show this help

Exit status: 0 no findings, 1 findings, 2 a file that cannot be opened or a usage error.
)";

constexpr std::string_view RenderHelp =
    R"(Usage: lodeforge-map render FILE -o OUT.png [--scale N] [--terrain K]

Draws the level as the editor's grid view shows it, for the width and height the editor would
show: 32 x 32 pixels per cell, empty cells black, tiles in the editor's own pictures, no grid
lines.

Options:
  -o, --output OUT.png   the PNG file to write; it is replaced whole or not at all
  --scale N              draw every pixel as N x N pixels, 1 to 64 (default 1)
  --terrain K            the terrain picture terrain cells show, 1 to 4 (default: the file's
                         terrain number when it names a terrain, else 1)
  -h, --help             show this help

Exit status: 0 written, 1 the editor would refuse the map or the picture cannot be written,
2 FILE cannot be opened or a usage error.
)";

constexpr std::string_view FrameHelp = R"(Usage: lodeforge-map frame FILE

Prints the level as the editor's "View Map As Text" shows it: the four header lines as the
editor would save them, then the rows inside a frame of "x". Lines end with LF.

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
    // Copies the command name into a string, so the exception does not depend on the lifetime of
    // the view.
    TUsageError(const std::string& message, std::string_view command)
        : std::runtime_error(message), Command(command) {}
    // Empty when the error concerns no particular command; main then points to the overall help
    // instead of that of a command.
    std::string Command;
};

// A file that cannot be opened for reading: status 2.
class TCannotOpen : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Writes by length, so the text needs no terminating null and a "%" in a file name has no special
// meaning.
void Print(std::FILE* stream, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stream);
}

void PrintError(std::string_view message) {
    Print(stderr, std::string(ProgramName) + ": " + std::string(message) + "\n");
}

// For messages on the terminal, which expects the local encoding. The JSON output takes its
// QString values directly instead.
std::string Local(const QString& text) {
    return text.toLocal8Bit().toStdString();
}

QByteArray ReadFileBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw TCannotOpen("Cannot open file \"" + Local(path) + "\". " + Local(file.errorString()));
    }
    QByteArray bytes = file.readAll();
    // readAll returns what it got even when reading breaks off, so without this check a cut-off
    // map would be taken for a whole one. A failed read counts as a file that cannot be opened and
    // gives status 2.
    if (file.error() != QFileDevice::NoError) {
        throw TCannotOpen("Cannot open file \"" + Local(path) + "\". " + Local(file.errorString()));
    }
    return bytes;
}

// Borrows the bytes without copying: the view is valid only while the array lives unchanged.
std::string_view View(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

// The map as a fresh editor window holds it after opening the file. Throws TMapFileError,
// naming the file, when the editor would refuse it.
TLoadedMap LoadMapFile(const QString& path) {
    // The temporary byte array lives until the end of this full expression, so the view holds
    // through both calls. Keeping the view in a variable would leave it dangling.
    return LoadLikeEditor(ReadMapFile(View(ReadFileBytes(path)), Local(path)));
}

// Replaces `path` with `bytes` through a temporary file beside it, so a failure leaves the
// old file, or no file, as it was.
void WriteFileAtomically(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    const auto fail = [&] {
        // Taken before cancelWriting, which replaces the error text with a message of its own.
        const std::string reason = Local(file.errorString());
        file.cancelWriting();
        throw std::runtime_error("Cannot create file \"" + Local(path) + "\". " + reason);
    };
    if (!file.open(QIODevice::WriteOnly)) {
        fail();
    }
    // A failed write returns -1 and a partial one a smaller count; both differ from the size.
    if (file.write(bytes) != bytes.size()) {
        fail();
    }
    // Only commit puts the new content in place of the old file; until then `path` is untouched.
    if (!file.commit()) {
        fail();
    }
}

// Copies the text, unlike View, so the result may outlive it.
QByteArray Bytes(const std::string& text) {
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// A subcommand's parsed command line; --help has already been answered when Parse returns
// true.
class TCommandLine {
  public:
    // Keeps views of both texts, so they have to outlive this object; the callers pass string
    // literals and the help constants.
    TCommandLine(std::string_view command, std::string_view help) : FCommand(command), FHelp(help) {
        FParser.addOption(FHelpOption);
    }

    void AddOption(const QCommandLineOption& option) { FParser.addOption(option); }

    // False when the command asked for help, which is then printed.
    bool Parse(const QStringList& arguments) {
        // The parser skips the first entry as the program name, so the command name stands in for
        // it. parse is used rather than process, because process would print errors and end the
        // program itself, past the exit statuses that main gives.
        if (!FParser.parse(QStringList{QString::fromUtf8(FCommand.data(),
                                                         static_cast<qsizetype>(FCommand.size()))} +
                           arguments)) {
            Fail(Local(FParser.errorText()));
        }
        // Comes after the check for parse errors, so an unknown option next to --help is still a
        // usage error. Files and values are checked later by the callers, so "render --help" needs
        // no FILE.
        if (FParser.isSet(FHelpOption)) {
            Print(stdout, FHelp);
            return false;
        }
        return true;
    }

    // Marked as not returning, so callers can go on after it as if the condition had been ruled
    // out.
    [[noreturn]] void Fail(const std::string& message) const {
        throw TUsageError(message, FCommand);
    }

    QStringList Files(qsizetype minimum, qsizetype maximum) const {
        const QStringList files = FParser.positionalArguments();
        if (files.size() < minimum) {
            Fail(minimum == 1 && maximum == 1 ? "expects one FILE" : "expects a FILE");
        }
        // The wording fits a maximum of one. RunCheck passes the largest possible count and so
        // cannot get here.
        if (files.size() > maximum) {
            Fail("expects one FILE, but got " + std::to_string(files.size()));
        }
        return files;
    }

    bool IsSet(const QCommandLineOption& option) const { return FParser.isSet(option); }
    // Gives the default of the option when it was not set, which is how "text" becomes the format
    // of check.
    QString Value(const QCommandLineOption& option) const { return FParser.value(option); }

    // A whole decimal number from `minimum` to `maximum`, or no value when the option is not
    // given.
    std::optional<int> Number(const QCommandLineOption& option, int minimum, int maximum) const {
        if (!IsSet(option)) {
            return std::nullopt;
        }
        bool ok = false;
        // Base 10 is fixed, so "0x10" is refused rather than read as 16. Empty text, "1.5" and
        // numbers too large for an int clear ok as well.
        const int number = Value(option).toInt(&ok, 10);
        if (!ok || number < minimum || number > maximum) {
            // Takes the last name because options with two names list the long one last. For
            // "--scale 65" the message reads: --scale takes a number from 1 to 64, not "65".
            Fail("--" + Local(option.names().constLast()) + " takes a number from " +
                 std::to_string(minimum) + " to " + std::to_string(maximum) + ", not \"" +
                 Local(Value(option)) + "\"");
        }
        return number;
    }

  private:
    // Also the name that usage errors carry, so that main can point to the help of this command.
    std::string_view FCommand;
    std::string_view FHelp;
    QCommandLineParser FParser;
    QCommandLineOption FHelpOption{{QStringLiteral("h"), QStringLiteral("help")}};
};

// Shared by render and normalize, so that both take the same -o and --output.
QCommandLineOption OutputOption() {
    return QCommandLineOption({QStringLiteral("o"), QStringLiteral("output")},
                              QStringLiteral("the file to write"), QStringLiteral("OUT"));
}

int RunCheck(const QStringList& arguments) {
    TCommandLine commandLine("check", CheckHelp);
    // The last argument is the default value, so leaving the option out passes the check of the
    // name below.
    const QCommandLineOption format(QStringLiteral("format"), QStringLiteral("output format"),
                                    QStringLiteral("FORMAT"), QStringLiteral("text"));
    commandLine.AddOption(format);
    if (!commandLine.Parse(arguments)) {
        return 0;
    }
    const QString formatName = commandLine.Value(format);
    if (formatName != QLatin1String("text") && formatName != QLatin1String("json")) {
        commandLine.Fail("--format takes \"text\" or \"json\", not \"" + Local(formatName) + "\"");
    }
    const bool json = formatName == QLatin1String("json");
    const QStringList files = commandLine.Files(1, std::numeric_limits<qsizetype>::max());

    // Can only rise: findings lift 0 to 1 and a file that cannot be opened sets 2, which later
    // findings leave alone. A file with findings, then a missing one, then another with findings
    // gives 1, 2, 2.
    int status = 0;
    QJsonArray jsonFindings;
    for (const QString& file : files) {
        QByteArray bytes;
        try {
            bytes = ReadFileBytes(file);
        } catch (const TCannotOpen& error) {
            // Goes to stderr, so the JSON on stdout stays readable, and the remaining files are
            // still checked.
            PrintError(error.what());
            status = 2;
            continue;
        }
        const std::vector<TFinding> findings = CheckMap(View(bytes));
        if (!findings.empty() && status == 0) {
            status = 1;
        }
        for (const TFinding& finding : findings) {
            if (json) {
                // Collected over all files, since the output has to be a single array; text
                // findings are printed as they come.
                jsonFindings.append(QJsonObject{
                    {QStringLiteral("file"), file},
                    {QStringLiteral("line"), finding.Line},
                    {QStringLiteral("column"), finding.Column},
                    {QStringLiteral("severity"), QLatin1String(SeverityName(finding.Severity))},
                    {QStringLiteral("message"), QString::fromStdString(finding.Message)},
                });
                continue;
            }
            std::string text = Local(file) + ":" + std::to_string(finding.Line);
            // Column 0 stands for a whole line and is left out here, while the JSON keeps the
            // member with its 0.
            if (finding.Column > 0) {
                text += ":" + std::to_string(finding.Column);
            }
            text += ": " + std::string(SeverityName(finding.Severity)) + ": " + finding.Message;
            Print(stdout, text + "\n");
        }
    }
    // Printed without findings too, as an empty array, so a script can parse the output in either
    // case.
    if (json) {
        Print(stdout, View(QJsonDocument(jsonFindings).toJson(QJsonDocument::Indented)));
    }
    return status;
}

int RunRender(const QStringList& arguments) {
    TCommandLine commandLine("render", RenderHelp);
    const QCommandLineOption output = OutputOption();
    const QCommandLineOption scale(QStringLiteral("scale"), QStringLiteral("pixel size"),
                                   QStringLiteral("N"));
    const QCommandLineOption terrain(QStringLiteral("terrain"), QStringLiteral("terrain picture"),
                                     QStringLiteral("K"));
    for (const QCommandLineOption& option : {output, scale, terrain}) {
        commandLine.AddOption(option);
    }
    if (!commandLine.Parse(arguments)) {
        return 0;
    }
    // All checks of the command line come before the map is read, so a usage error is reported
    // even when FILE cannot be opened.
    const QString file = commandLine.Files(1, 1).constFirst();
    if (!commandLine.IsSet(output)) {
        commandLine.Fail("expects -o OUT.png");
    }
    const int pixelSize = commandLine.Number(scale, 1, MaxScale).value_or(1);
    // Stays empty without the option, which lets the file's own terrain apply below. The option
    // counts from 1 and RenderLevel from 0, so --terrain 3 becomes position 2.
    const std::optional<int> terrainNumber = commandLine.Number(terrain, 1, TerrainTypeCount);

    const TLoadedMap map = LoadMapFile(file);
    // Terrain cells show the file's terrain; a number naming none leaves the first one shown.
    const int terrainPosition =
        terrainNumber ? *terrainNumber - 1 : std::max(map.Properties.Terrain, 0);
    QImage image =
        RenderLevel(map.Level, map.Properties.Width, map.Properties.Height, terrainPosition);
    if (pixelSize > 1) {
        // The fast transformation copies pixels without blending, so a whole factor turns each
        // pixel into an exact square. A level of 20 x 20 cells is 640 x 640 pixels, and 1280 x
        // 1280 at scale 2.
        image =
            image.scaled(image.size() * pixelSize, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        // A failed allocation shows as a null image here too.
        if (image.isNull()) {
            throw std::runtime_error("There is not enough memory to draw the level at scale " +
                                     std::to_string(pixelSize));
        }
    }
    // The PNG is encoded in memory first, so a failure to encode leaves the output file as it was.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // The format is named because a buffer has no file name to derive it from; the ending of OUT
    // plays no part.
    if (!image.save(&buffer, "PNG")) {
        throw std::runtime_error("Cannot create file \"" + Local(commandLine.Value(output)) +
                                 "\". The picture cannot be encoded as PNG");
    }
    WriteFileAtomically(commandLine.Value(output), png);
    return 0;
}

int RunFrame(const QStringList& arguments) {
    TCommandLine commandLine("frame", FrameHelp);
    if (!commandLine.Parse(arguments)) {
        return 0;
    }
    // Throws when the file cannot be opened or is refused, before anything is printed.
    const TLoadedMap map = LoadMapFile(commandLine.Files(1, 1).constFirst());
    std::string text;
    for (const std::string& line : FramedMapText(map.Level, map.Properties)) {
        text += line;
        text += '\n';
    }
    Print(stdout, text);
    return 0;
}

// Whether two paths name the same file, through links too. A path that does not exist names
// no file yet.
bool IsSameFile(const QString& a, const QString& b) {
    // Selects the overload that does not throw. On an error, such as an output that does not exist
    // yet, equivalent returns false, and the paths count as different.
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
    // Equal in two cases, both options given or neither, and both are usage errors.
    if (commandLine.IsSet(output) == commandLine.IsSet(inPlace)) {
        commandLine.Fail("expects either -o OUT or --in-place");
    }
    const QString target = commandLine.IsSet(inPlace) ? file : commandLine.Value(output);
    // Compares the files rather than the path texts, so another spelling of the path or a link to
    // FILE is caught as well.
    if (!commandLine.IsSet(inPlace) && IsSameFile(file, target)) {
        commandLine.Fail("will not write over its input \"" + Local(file) +
                         "\" without --in-place");
    }
    // The whole map is in memory before writing begins, which is what lets the target be the same
    // file. If the map is refused, nothing is written.
    const TLoadedMap map = LoadMapFile(file);
    WriteFileAtomically(target, Bytes(WriteMapFile(map.Level, map.Properties)));
    return 0;
}

// Expects the arguments without the program name. The result becomes the exit status, and failures
// leave as exceptions that main turns into one.
int Run(const QStringList& arguments) {
    if (arguments.isEmpty()) {
        throw TUsageError("expects a COMMAND", {});
    }
    const QString command = arguments.constFirst();
    // The command name is dropped here, and TCommandLine puts it back as the program name its
    // parser expects.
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
    // Meets only a help option in first place; one after a command goes to the parser of that
    // command.
    if (command == QLatin1String("-h") || command == QLatin1String("--help")) {
        Print(stdout, OverallHelp);
        return 0;
    }
    if (command == QLatin1String("--version")) {
        // LODEFORGE_VERSION has to be a string literal, as it is joined with its neighbours at
        // compile time.
        Print(stdout, std::string(ProgramName) + " " LODEFORGE_VERSION "\n");
        return 0;
    }
    throw TUsageError("unknown command \"" + Local(command) + "\"", {});
}

}  // namespace

}  // namespace lodeforge

int main(int argc, char** argv) {
    using namespace lodeforge;
    // Only render needs the pictures, and with them a GUI application; it never needs a
    // display.
    const bool drawsPictures = argc > 1 && std::string_view(argv[1]) == "render";
    // A platform already set in the environment is kept. This has to happen before the
    // QGuiApplication is constructed, since that is when the platform is chosen.
    if (drawsPictures && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Declared outside the try block, so it outlives everything Run does and every handler.
    std::unique_ptr<QCoreApplication> application;
    if (drawsPictures) {
        application = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    // The two specific handlers come first because both types derive from std::runtime_error: the
    // last handler would otherwise catch them and return 1 instead of 2.
    try {
        return Run(QCoreApplication::arguments().mid(1));
    } catch (const TUsageError& error) {
        // With a command the hint reads, for example, Try "lodeforge-map check --help"; without
        // one it names the program alone.
        const std::string command =
            std::string(ProgramName) + (error.Command.empty() ? "" : " " + error.Command);
        Print(stderr, command + ": " + error.what() + "\nTry \"" + command + " --help\".\n");
        return 2;
    } catch (const TCannotOpen& error) {
        PrintError(error.what());
        return 2;
    } catch (const std::exception& error) {
        // Takes the failures that give status 1, such as an output file that cannot be written or
        // too little memory for an image.
        PrintError(error.what());
        return 1;
    }
}
