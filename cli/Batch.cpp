// lodeforge-map render and normalize, of one file or of many at once (--jobs).
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <atomic>
#include <limits>

#include "Commands.h"
#include "PngBands.h"
#include "RenderLevel.h"
#include "Tool.h"

namespace lodeforge {

namespace {

constexpr int MaxScale = 64;
constexpr int MaxPictureSide = 1'000'000;

const std::string RenderHelp = std::string(R"(Usage: lodeforge-map render FILE -o OUT.png [OPTIONS]
       lodeforge-map render FILE... --output-dir DIR [OPTIONS]

Draws the level as the editor's grid view shows it, for the width and height the editor would
show: 32 x 32 pixels per cell, empty cells black, tiles in the editor's own pictures, no grid
lines. The picture is drawn and compressed a band of rows at a time, so a level of any size
needs little memory. A picture of more than 1000000 pixels a side or 4294967295 pixels in all
is refused: PNG readers do not take it.

Options:
  -o, --output OUT.png   the PNG file to write, its name ending in ".png"; it is replaced
                         whole or not at all
  --output-dir DIR       draw every FILE into DIR (made when missing), each as its name with
                         ".png" in place of its extension
  --cell-size N          draw every cell's picture N x N pixels, 1 to 32 (default 32),
                         scaled smoothly: for overview pictures of large levels
  --max-size PX          draw every cell at the largest cell size (up to 32) whose picture
                         is at most PX pixels wide and high: for thumbnails
  --scale N              then draw every pixel as N x N pixels, 1 to 64 (default 1)
  --terrain K            the terrain picture terrain cells show, 1 to 4 (default: the file's
                         terrain number when it names a terrain, else 1)
  --jobs N               draw N files at once (default: the machine's processors)
  --label NAME           the name messages give the map read from the standard input ("-")
  -h, --help             show this help

)") + std::string(ExitStatusHelp);

const std::string NormalizeHelp = std::string(R"(Usage: lodeforge-map normalize FILE -o OUT
       lodeforge-map normalize --in-place FILE...
       lodeforge-map normalize --check FILE...

Writes the map back as the editor's Save would after opening it: CR LF line ends, every row
padded to the width, "!" written as "G", width and height clamped to 20 to 1000, and the
header as the editor's fields would show it (an unknown terrain or background becomes 0, an
unreadable one 1, a water line naming no water type "water clear").

Options:
  -o, --output OUT   the file to write; it is replaced whole or not at all, and may not be
                     FILE itself
  --in-place         write each FILE over itself (a file already as Save writes it is left
                     untouched)
  --check            change nothing; print "FILE: not as the editor saves it" for each FILE
                     that normalize would change, and exit 1 if there is one: for hooks
  --jobs N           work on N files at once (default: the machine's processors)
  --label NAME       the name messages give the map read from the standard input ("-")
  -h, --help         show this help

)") + std::string(ExitStatusHelp);

// The highest status of a batch so far.
class TBatchStatus {
  public:
    void Raise(int status) {
        int seen = FStatus.load();
        while (status > seen && !FStatus.compare_exchange_weak(seen, status)) {
        }
    }
    int Value() const { return FStatus.load(); }

  private:
    std::atomic<int> FStatus{ExitSuccess};
};

// Runs `work` for each file on `jobs` threads; a failure is printed and raises the status, and
// the other files go on.
int RunBatch(const QStringList& files, int jobs, const std::function<int(const QString&)>& work) {
    TBatchStatus status;
    RunJobs(jobs, files.size(), [&](qsizetype i) {
        try {
            status.Raise(work(files[i]));
        } catch (const std::exception& error) {
            status.Raise(ReportFailure(error));
        }
    });
    return status.Value();
}

QString NameOf(const QString& file, const TCommandLine& commandLine,
               const QCommandLineOption& label) {
    return file == QLatin1String("-") && commandLine.IsSet(label) ? commandLine.Value(label)
                                                                  : QString();
}

struct TRenderOptions {
    std::optional<int> CellSize;
    std::optional<int> MaxSize;
    int Scale = 1;
    std::optional<int> Terrain;
};

// Draws one map into `target`.
void RenderFile(const QString& file, const QString& label, const QString& target,
                const TRenderOptions& options) {
    const TOpenedMap map = LoadMapFile(file, label);
    // Terrain cells show the file's terrain; a number naming none leaves the first one shown.
    const int terrainPosition =
        options.Terrain ? *options.Terrain - 1 : std::max(map.Properties.Terrain, 0);
    int cellSize = options.CellSize.value_or(FullCellSize);
    if (options.MaxSize) {
        const int side = std::max(map.Properties.Width, map.Properties.Height) * options.Scale;
        cellSize = std::min(FullCellSize, *options.MaxSize / std::max(side, 1));
        if (cellSize < 1) {
            throw TToolError(ExitCannotWrite, "Cannot draw \"" +
                                                  Local(label.isEmpty() ? file : label) + "\" in " +
                                                  std::to_string(*options.MaxSize) +
                                                  " pixels: at 1 pixel a cell its picture is " +
                                                  std::to_string(side) + " pixels a side");
        }
    }
    const TLevelPicture picture(map.Level(), map.Properties.Width, map.Properties.Height,
                                terrainPosition, TCellScale{cellSize, options.Scale});
    if (const std::string problem = PngSizeProblem(picture.Width(), picture.Height());
        !problem.empty()) {
        throw TToolError(ExitCannotWrite,
                         problem + "; draw it smaller with --cell-size, --max-size or --scale");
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
}

// Where --output-dir puts the picture of `file`.
QString PictureIn(const QDir& folder, const QString& file, const QString& label) {
    const QString name =
        file == QLatin1String("-")
            ? (label.isEmpty() ? QStringLiteral("stdin") : QFileInfo(label).fileName())
            : QFileInfo(file).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return folder.filePath((dot > 0 ? name.left(dot) : name) + QStringLiteral(".png"));
}

}  // namespace

int RunRender(const QStringList& arguments) {
    TCommandLine commandLine("render", RenderHelp);
    const QCommandLineOption output = OutputOption();
    const QCommandLineOption outputDir(QStringLiteral("output-dir"), QStringLiteral("folder"),
                                       QStringLiteral("DIR"));
    const QCommandLineOption scale(QStringLiteral("scale"), QStringLiteral("pixel size"),
                                   QStringLiteral("N"));
    const QCommandLineOption cellSize(QStringLiteral("cell-size"), QStringLiteral("cell size"),
                                      QStringLiteral("N"));
    const QCommandLineOption maxSize(QStringLiteral("max-size"), QStringLiteral("picture size"),
                                     QStringLiteral("PX"));
    const QCommandLineOption terrain(QStringLiteral("terrain"), QStringLiteral("terrain picture"),
                                     QStringLiteral("K"));
    const QCommandLineOption jobs = JobsOption();
    const QCommandLineOption label = LabelOption();
    for (const QCommandLineOption& option :
         {output, outputDir, cellSize, maxSize, scale, terrain, jobs, label}) {
        commandLine.AddOption(option);
    }
    if (!commandLine.Parse(arguments)) {
        return ExitSuccess;
    }
    const bool batch = commandLine.IsSet(outputDir);
    if (batch && commandLine.IsSet(output)) {
        commandLine.Fail("expects either -o OUT.png or --output-dir DIR");
    }
    const QStringList files =
        commandLine.Files(1, batch ? std::numeric_limits<qsizetype>::max() : 1);
    if (!batch && !commandLine.IsSet(output)) {
        commandLine.Fail("expects -o OUT.png");
    }
    if (commandLine.IsSet(cellSize) && commandLine.IsSet(maxSize)) {
        commandLine.Fail("expects either --cell-size or --max-size");
    }
    const TRenderOptions options{commandLine.Number(cellSize, 1, FullCellSize),
                                 commandLine.Number(maxSize, 1, MaxPictureSide),
                                 commandLine.Number(scale, 1, MaxScale).value_or(1),
                                 commandLine.Number(terrain, 1, TerrainTypeCount)};
    const int jobCount = JobCount(commandLine, jobs);
    if (!batch) {
        const QString target = commandLine.Value(output);
        if (!target.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)) {
            commandLine.Fail("writes PNG files only, and \"" + Local(target) +
                             "\" does not end in \".png\"");
        }
        RenderFile(files.constFirst(), NameOf(files.constFirst(), commandLine, label), target,
                   options);
        return ExitSuccess;
    }
    const QDir folder(commandLine.Value(outputDir));
    QSet<QString> targets;
    for (const QString& file : files) {
        const QString target = PictureIn(folder, file, NameOf(file, commandLine, label));
        if (targets.contains(target)) {
            commandLine.Fail("would draw two files into \"" + Local(target) + "\"");
        }
        targets.insert(target);
    }
    if (!QDir().mkpath(folder.path())) {
        throw TToolError(ExitCannotWrite, "Cannot create folder \"" + Local(folder.path()) + "\"");
    }
    // The picture of each file is compressed on threads of its own, so the files share the
    // processors between them.
    return RunBatch(files, jobCount, [&](const QString& file) {
        const QString name = NameOf(file, commandLine, label);
        RenderFile(file, name, PictureIn(folder, file, name), options);
        return ExitSuccess;
    });
}

int RunNormalize(const QStringList& arguments) {
    TCommandLine commandLine("normalize", NormalizeHelp);
    const QCommandLineOption output = OutputOption();
    const QCommandLineOption inPlace(QStringLiteral("in-place"), QStringLiteral("write over FILE"));
    const QCommandLineOption check(QStringLiteral("check"), QStringLiteral("change nothing"));
    const QCommandLineOption jobs = JobsOption();
    const QCommandLineOption label = LabelOption();
    for (const QCommandLineOption& option : {output, inPlace, check, jobs, label}) {
        commandLine.AddOption(option);
    }
    if (!commandLine.Parse(arguments)) {
        return ExitSuccess;
    }
    const int forms = (commandLine.IsSet(output) ? 1 : 0) + (commandLine.IsSet(inPlace) ? 1 : 0) +
                      (commandLine.IsSet(check) ? 1 : 0);
    if (forms != 1) {
        commandLine.Fail("expects one of -o OUT, --in-place and --check");
    }
    const int jobCount = JobCount(commandLine, jobs);
    if (commandLine.IsSet(output)) {
        const QString file = commandLine.Files(1, 1).constFirst();
        const QString target = commandLine.Value(output);
        if (IsSameFile(file, target)) {
            commandLine.Fail("will not write over its input \"" + Local(file) +
                             "\" without --in-place");
        }
        const TOpenedMap map = LoadMapFile(file, NameOf(file, commandLine, label));
        WriteFileAtomically(target, SavedMapBytes(map));
        return ExitSuccess;
    }
    const QStringList files = commandLine.Files(1, std::numeric_limits<qsizetype>::max());
    if (commandLine.IsSet(inPlace) && files.contains(QStringLiteral("-"))) {
        commandLine.Fail("cannot write the standard input in place");
    }
    const bool checkOnly = commandLine.IsSet(check);
    return RunBatch(files, jobCount, [&](const QString& file) {
        const QString name = NameOf(file, commandLine, label);
        const QByteArray bytes = ReadFileBytes(file);
        const QString shown = name.isEmpty() ? file : name;
        const QByteArray saved = SavedMapBytes(LoadMapBytes(bytes, shown));
        if (saved == bytes) {
            return int{ExitSuccess};
        }
        if (checkOnly) {
            Print(stdout, Local(shown) + ": not as the editor saves it\n");
            return int{ExitFindings};
        }
        WriteFileAtomically(file, saved);
        return int{ExitSuccess};
    });
}

}  // namespace lodeforge
