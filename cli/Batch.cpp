// lodeforge-map render and normalize, of one file or of many at once (--jobs).
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <filesystem>
#include <limits>
#include <set>
#include <system_error>

#include "Commands.h"
#include "PngBands.h"
#include "RenderLevel.h"
#include "ReportSchemas.h"
#include "SaveDifferences.h"
#include "Tool.h"
#include "mapio/FileMessages.h"
#include "mapio/FileNames.h"
#include "mapio/WriteMapBytes.h"

namespace lodeforge {

namespace {

// Upper end of what --scale accepts. RenderHelp spells this limit and the ones for --cell-size,
// --max-size and --terrain out as plain numbers, so a change here has to be made in that text too.
constexpr int MaxScale = 64;
// Bounds the argument of --max-size, in pixels.
constexpr int MaxPictureSide = 1'000'000;

const std::string RenderHelp = std::string(R"(Usage: lodeforge-map render FILE -o OUT.png [OPTIONS]
       lodeforge-map render FILE... --output-dir DIR [OPTIONS]

Draws the level as the editor's grid view shows it, for the width and height the editor would
show: 32 x 32 pixels per cell, empty cells black, tiles in the editor's own pictures, no grid
lines. The picture is drawn and compressed a band of rows at a time, so a level of any size
needs little memory. A picture of more than 1000000 pixels a side or 4294967295 pixels in all
is refused: PNG readers do not take it.

Options:
  -o, --output OUT.png   the PNG file to write, its name ending in ".png" ("-": the
                         standard output); it is replaced whole or not at all
  --output-dir DIR       draw every FILE into DIR (made when missing), each as its name with
                         ".png" in place of its extension
  --cell-size N          draw every cell's picture N x N pixels, 1 to 32 (default 32),
                         scaled smoothly: for overview pictures of large levels
  --max-size PX          draw every cell at the largest cell size (up to 32) whose picture
                         is at most PX pixels wide and high, and a level too large for one
                         pixel a cell at the fewest cells a pixel that fit, each pixel the
                         average colour of its cells as the editor's zoomed-out grid shows
                         them: a thumbnail of every level
  --scale N              then draw every pixel as N x N pixels, 1 to 64 (default 1)
  --terrain K            the terrain picture terrain cells show, 1 to 4 (default: the file's
                         terrain number when it names a terrain, else 1)
  --jobs N               draw N files at once (default: as many as the processors and a
                         quarter of the available memory take)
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
  -o, --output OUT   the file to write ("-": the standard output); it is replaced whole or
                     not at all, and may not be FILE itself
  --in-place         write each FILE over itself (a file already as Save writes it is left
                     untouched)
  --check            change nothing; print "FILE: not as the editor saves it" for each FILE
                     that normalize would change, and exit 1 if there is one: for hooks
  --diff             with --check, then a line "FILE:LINE:COLUMN: KIND: WHAT" for each kind
                     of difference (line-ends, header, length, cells, rows, trailing), at the
                     first place it is seen, with how many there are
  --format FORMAT    with --check: "text" (the default) or "json": one object with the
                     members schema (1) and files, an object for each file with the members
                     file, as_saved and differences (kind, line, column, message), or file and
                     error for a file that could not be read (--schema prints its schema)
  --schema           print the JSON schema of --check --format json and exit
  --jobs N           work on N files at once (default: as many as the processors and a
                     quarter of the available memory take)
  --label NAME       the name messages give the map read from the standard input ("-")
  -h, --help         show this help

)") + std::string(ExitStatusHelp);

// Runs `work` for each file on `jobs` threads and prints what each says in the order the files
// were given; a failure is printed and raises the status, and the other files go on.
int RunBatch(const std::vector<std::string>& files, int jobs,
             const std::function<TBatchOutput(const std::string&)>& work) {
    // Shared between the files, so it is touched in the second callback and not in the first,
    // which runs on the job threads.
    int status = ExitSuccess;
    RunJobsInOrder<TBatchOutput>(
        jobs, files.size(),
        [&](std::size_t i) {
            // The exception is caught inside the job, so one bad file becomes an output with its
            // own message and status instead of ending the whole run.
            try {
                return work(files[i]);
            } catch (const std::exception& error) {
                return FailureOutput(error);
            }
        },
        [&](TBatchOutput& output) {
            Print(stdout, output.Out);
            Print(stderr, output.Err);
            // The highest status wins whatever the order of the files: statuses 0, 2 and 1 give 2.
            // This relies on worse outcomes having larger numbers.
            status = std::max(status, output.Status);
        });
    return status;
}

// normalize --check: names the files Save would change, in the order given, with what differs
// in each (`withDiff`) or as JSON.
int CheckNormalized(const std::vector<std::string>& files, int jobs, bool json, bool withDiff,
                    const std::function<std::string(const std::string&)>& nameOf) {
    // What a job hands over for one file. When Failure is set, AsSaved and Differences still hold
    // their defaults, so the file would look unchanged; Failure has to be tested before either is
    // read.
    struct TChecked {
        std::string Name;
        // Holds the text for the standard error and the status; the JSON report takes the bare
        // message from Reason instead.
        std::optional<TBatchOutput> Failure;
        std::string Reason;  // the failure's message
        bool AsSaved = true;
        std::vector<TSaveDifference> Differences;
    };
    int status = ExitSuccess;
    QJsonArray entries;
    RunJobsInOrder<TChecked>(
        jobs, files.size(),
        [&](std::size_t i) {
            TChecked checked;
            checked.Name = nameOf(files[i]);
            try {
                // The file is read once, and the same bytes are parsed and compared, so the
                // verdict cannot mix two states of a file that changes meanwhile.
                const std::string bytes = ReadFileBytes(files[i], checked.Name);
                const std::string saved = SavedMapBytes(LoadMapBytes(bytes, checked.Name));
                // The comparison is byte for byte: a map with the right cells but LF line ends
                // still counts as not as saved.
                checked.AsSaved = saved == bytes;
                // Finding the differences is extra work that plain --check has no use for, as it
                // prints just the name of the file.
                if (!checked.AsSaved && (json || withDiff)) {
                    checked.Differences = SaveDifferences(bytes, saved);
                }
            } catch (const std::exception& error) {
                checked.Failure = FailureOutput(error);
                checked.Reason = error.what();
            }
            return checked;
        },
        [&](TChecked& checked) {
            const QString name = ShownFileName(checked.Name);
            if (checked.Failure) {
                Print(stderr, checked.Failure->Err);
                status = std::max(status, checked.Failure->Status);
                // In JSON form a failed file still gets an entry, so the list has one for each
                // file given; its message goes to the standard error as well.
                if (json) {
                    entries.append(QJsonObject{
                        {QStringLiteral("file"), name},
                        {QStringLiteral("error"), QString::fromStdString(checked.Reason)}});
                }
                return;
            }
            if (!checked.AsSaved) {
                // Raises the status to at least ExitFindings, but leaves a higher one from an
                // earlier failure in place.
                status = std::max<int>(status, ExitFindings);
            }
            if (json) {
                // Filled whether or not --diff was given, since the job collects differences for
                // JSON in either case. A file already as saved gets an empty array, not a missing
                // member.
                QJsonArray differences;
                for (const TSaveDifference& difference : checked.Differences) {
                    differences.append(QJsonObject{
                        {QStringLiteral("kind"), QString::fromStdString(difference.Kind)},
                        {QStringLiteral("line"), difference.Line},
                        {QStringLiteral("column"), difference.Column},
                        {QStringLiteral("message"), QString::fromStdString(difference.Message)},
                    });
                }
                entries.append(QJsonObject{{QStringLiteral("file"), name},
                                           {QStringLiteral("as_saved"), checked.AsSaved},
                                           {QStringLiteral("differences"), differences}});
                return;
            }
            if (checked.AsSaved) {
                return;
            }
            // Without --diff the list of differences is empty and this first line is all that is
            // printed.
            std::string text = QuotedFileName(checked.Name) + ": not as the editor saves it\n";
            for (const TSaveDifference& difference : checked.Differences) {
                text += QuotedFileName(checked.Name);
                if (difference.Line > 0) {
                    text += ":" + std::to_string(difference.Line);
                }
                if (difference.Column > 0) {
                    text += ":" + std::to_string(difference.Column);
                }
                text += ": " + difference.Kind + ": " + difference.Message + "\n";
            }
            Print(stdout, text);
        });
    // Printed once, after the jobs are done, so that the output is a single JSON document even
    // when some files failed. NormalizeHelp and the schema that --schema prints describe the same
    // members and have to change along with them.
    if (json) {
        const QJsonObject document{{QStringLiteral("schema"), 1},
                                   {QStringLiteral("files"), entries}};
        Print(stdout, View(QJsonDocument(document).toJson(QJsonDocument::Indented)));
    }
    return status;
}

// The drawing options, which RunRender has already checked for range. RenderFile relies on that:
// Scale is at least 1, CellSize and MaxSize are not both set, and MaxSize is no smaller than
// Scale. The jobs of a batch share one object and just read it.
struct TRenderOptions {
    std::optional<int> CellSize;
    std::optional<int> MaxSize;
    int Scale = 1;
    // Counted from 1 as on the command line, while RenderFile works with positions from 0:
    // --terrain 3 becomes position 2.
    std::optional<int> Terrain;
};

// Draws one map, named `name` in messages, into `target` ("-": the standard output).
void RenderFile(const std::string& file, const std::string& name, const std::string& target,
                const TRenderOptions& options) {
    const TOpenedMap map = LoadMapFile(file, name);
    // Terrain cells show the file's terrain; a number naming none leaves the first one shown.
    const int terrainPosition =
        options.Terrain ? *options.Terrain - 1 : std::max(map.Properties.Terrain, 0);
    // With neither size option a cell is drawn at FullCellSize.
    TCellScale scale{options.CellSize.value_or(FullCellSize), options.Scale};
    if (options.MaxSize) {
        // The largest cell size whose picture fits; past one pixel a cell, the fewest cells a
        // pixel, as the editor's grid zooms out.
        const int side = std::max({map.Properties.Width, map.Properties.Height, 1});
        // The pixels left for the cells before each is enlarged by --scale, rounded down so that
        // the enlarged picture still fits: --max-size 1000 with --scale 3 leaves 333, and 333 * 3
        // is 999. RunRender refuses a --max-size below --scale, which would make this 0 and the
        // division by it further down invalid.
        const int room = *options.MaxSize / options.Scale;
        // Rounded down as well. With room for 1000 pixels, a longest side of 100 cells gives 10
        // pixels a cell, and one of 20 cells would give 50 but is held to FullCellSize. A side
        // longer than the room gives 0, which is handled next.
        scale.CellSize = std::min(FullCellSize, room / side);
        if (scale.CellSize < 1) {
            scale.CellSize = 1;
            // A division rounded up, as rounding down would make the picture too large. For 1000
            // cells and room for 300 pixels it gives (1000 + 299) / 300 = 4, hence 250 pixels; 3
            // cells a pixel would need 334.
            scale.CellsPerPixel = (side + room - 1) / room;
        }
    }
    const TLevelPicture picture(map.Level(), map.Properties.Width, map.Properties.Height,
                                terrainPosition, scale);
    // The rows are drawn on request, `count` of them from row `first`, straight into the writer's
    // buffer, so the whole picture is not built up here first.
    WritePngFile(
        target, picture.Width(), picture.Height(),
        [&](int first, int count, std::uint8_t* rows, std::size_t stride) {
            picture.DrawRows(first, count, rows, stride);
        },
        "draw it smaller with --cell-size, --max-size or --scale");
}

// Where --output-dir puts the picture of `file`, named `name` (its --label for "-").
std::string PictureIn(const std::string& folder, const std::string& name) {
    // The folder of the input is dropped, so a/one.map and b/one.map lead to the same picture;
    // RunRender looks for such clashes before it draws.
    std::string last = name == StandardStreamName ? std::string("stdin") : LastPartOf(name);
    const std::size_t dot = last.rfind('.');
    // Just the last extension goes: "level.v2.map" becomes "level.v2.png". A dot in first place
    // starts a name and not an extension, so ".map" becomes ".map.png" and not a bare ".png".
    if (dot != std::string::npos && dot > 0) {
        last.resize(dot);
    }
    // Normalized as text, without looking at the disk, so the function gives the same path for the
    // same folder and name each time. RunRender calls it once to check the target and again in the
    // job that writes it.
    return (std::filesystem::path(folder) / (last + ".png")).lexically_normal().string();
}

}  // namespace

// Checks the options and targets of all files first and draws afterwards, so a mistake in the
// command line leaves no half-finished batch. The checks count on Fail not returning: the code
// after them uses the values as valid.
int RunRender(const std::vector<std::string>& arguments) {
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
    // Without --output-dir exactly one FILE is taken, which is why the single form below can use
    // files.front() alone.
    const std::vector<std::string> files =
        commandLine.Files(1, batch ? std::numeric_limits<std::size_t>::max() : 1);
    if (!batch && !commandLine.IsSet(output)) {
        commandLine.Fail("expects -o OUT.png");
    }
    if (commandLine.IsSet(cellSize) && commandLine.IsSet(maxSize)) {
        commandLine.Fail("expects either --cell-size or --max-size");
    }
    // Number gives an empty optional for an option that is not set, and an empty optional compares
    // as less than any value, so without --scale this test is false. With --max-size 10 and
    // --scale 20 it is true: 10 / 20 would leave no pixel for the map.
    if (commandLine.IsSet(maxSize) &&
        commandLine.Number(maxSize, 1, MaxPictureSide) < commandLine.Number(scale, 1, MaxScale)) {
        commandLine.Fail("--max-size " + commandLine.Value(maxSize) +
                         " is smaller than one pixel at --scale " + commandLine.Value(scale));
    }
    // The values are matched to the fields of TRenderOptions by position. Three of them have the
    // same type, so a swapped pair would still compile.
    const TRenderOptions options{commandLine.Number(cellSize, 1, FullCellSize),
                                 commandLine.Number(maxSize, 1, MaxPictureSide),
                                 commandLine.Number(scale, 1, MaxScale).value_or(1),
                                 commandLine.Number(terrain, 1, TerrainTypeCount)};
    // Worked out before the forms part, so a --jobs out of range is refused for a single picture
    // too, although that form does not use the count.
    const int jobCount = JobCount(commandLine, jobs, files, RenderJobMemory);
    if (!batch) {
        const std::string target = commandLine.Value(output);
        // "-" is exempt, since the standard output has no file name to end in ".png".
        if (target != StandardStreamName && !HasPngSuffix(target)) {
            commandLine.Fail("writes PNG files only, and \"" + target +
                             "\" does not end in \".png\"");
        }
        // Has to come before RenderFile, which replaces the target.
        commandLine.RefuseWritingOverInputs(files, target);
        RenderFile(files.front(), NameOf(files.front(), commandLine, label), target, options);
        return ExitSuccess;
    }
    const std::string folder = commandLine.Value(outputDir);
    std::set<std::string> targets;
    // Goes through all files before the folder is made or a job started. Two files with one target
    // would otherwise be drawn by two jobs into the same path, the later picture replacing the
    // earlier.
    for (const std::string& file : files) {
        const std::string target = PictureIn(folder, NameOf(file, commandLine, label));
        if (!targets.insert(target).second) {
            commandLine.Fail("would draw two files into \"" + target + "\"");
        }
        // Compared with the whole list and not just with this file, because a target may be an
        // input that another job has yet to read.
        commandLine.RefuseWritingOverInputs(files, target);
    }
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // Whether the folder is there decides, not what create_directories returns, as that is false
    // for a folder that already existed. The error code may be empty here, hence the second
    // wording.
    if (!std::filesystem::is_directory(folder)) {
        throw TCannotWriteFile("Cannot create folder \"" + folder + "\". " +
                               (error ? error.message() : std::string("It is not a folder")));
    }
    // The picture of each file is compressed on threads of its own, so the files share the
    // processors between them.
    return RunBatch(files, jobCount, [&](const std::string& file) {
        // The name and target are formed just as in the check above; if the two ever differed, the
        // check would cover a path other than the one written.
        const std::string name = NameOf(file, commandLine, label);
        RenderFile(file, name, PictureIn(folder, name), options);
        return TBatchOutput{};
    });
}

// All three forms compare or write what SavedMapBytes makes of the loaded map, so --check reports
// the files that --in-place would rewrite.
int RunNormalize(const std::vector<std::string>& arguments) {
    TCommandLine commandLine("normalize", NormalizeHelp);
    const QCommandLineOption output = OutputOption();
    const QCommandLineOption inPlace(QStringLiteral("in-place"), QStringLiteral("write over FILE"));
    const QCommandLineOption check(QStringLiteral("check"), QStringLiteral("change nothing"));
    const QCommandLineOption diff(QStringLiteral("diff"), QStringLiteral("say what differs"));
    const QCommandLineOption format(QStringLiteral("format"), QStringLiteral("output format"),
                                    QStringLiteral("FORMAT"), QStringLiteral("text"));
    const QCommandLineOption schema(QStringLiteral("schema"), QStringLiteral("the JSON schema"));
    const QCommandLineOption jobs = JobsOption();
    const QCommandLineOption label = LabelOption();
    for (const QCommandLineOption& option :
         {output, inPlace, check, diff, format, schema, jobs, label}) {
        commandLine.AddOption(option);
    }
    if (!commandLine.Parse(arguments)) {
        return ExitSuccess;
    }
    // Answered before the forms are counted, so --schema needs neither a FILE nor one of the three
    // forms.
    if (commandLine.IsSet(schema)) {
        Print(stdout, NormalizeReportSchema);
        return ExitSuccess;
    }
    // Counts the forms given, so that none and several are refused by one test: -o together with
    // --check makes 2.
    const int forms = (commandLine.IsSet(output) ? 1 : 0) + (commandLine.IsSet(inPlace) ? 1 : 0) +
                      (commandLine.IsSet(check) ? 1 : 0);
    if (forms != 1) {
        commandLine.Fail("expects one of -o OUT, --in-place and --check");
    }
    // IsSet tells an option that was typed from one that has its default. Testing the value of
    // --format instead would refuse -o and --in-place every time, as it is "text" when not given.
    if ((commandLine.IsSet(diff) || commandLine.IsSet(format)) && !commandLine.IsSet(check)) {
        commandLine.Fail("--diff and --format go with --check");
    }
    const std::string formatName = commandLine.Value(format);
    if (formatName != "text" && formatName != "json") {
        commandLine.Fail("--format takes \"text\" or \"json\", not \"" + formatName + "\"");
    }
    JobCount(commandLine, jobs);  // a --jobs out of range is refused whatever the form
    if (commandLine.IsSet(output)) {
        const std::string file = commandLine.Files(1, 1).front();
        const std::string target = commandLine.Value(output);
        // Refused before anything is read. The last argument ends the message by pointing to the
        // form meant for overwriting.
        commandLine.RefuseWritingOverInputs({file}, target, " without --in-place");
        const TOpenedMap map = LoadMapFile(file, NameOf(file, commandLine, label));
        // Reached once the map has loaded, so an input that cannot be read leaves an existing
        // target as it was.
        WriteFileAtomically(target, SavedMapBytes(map));
        return ExitSuccess;
    }
    const std::vector<std::string> files =
        commandLine.Files(1, std::numeric_limits<std::size_t>::max());
    // Just --in-place is stopped here: it uses the input's name as the target, and "-" names no
    // file to write back to. --check can read the standard input, as it writes nothing back.
    if (commandLine.IsSet(inPlace) &&
        std::find(files.begin(), files.end(), StandardStreamName) != files.end()) {
        commandLine.Fail("cannot write over the standard input: give -o OUT");
    }
    // Asked again now that the files are known, with the memory a check needs; --check and
    // --in-place share this count, as both hold the original and the saved bytes of a map.
    const int jobCount = JobCount(commandLine, jobs, files, CheckJobMemory);
    if (commandLine.IsSet(check)) {
        return CheckNormalized(
            files, jobCount, formatName == "json", commandLine.IsSet(diff),
            [&](const std::string& file) { return NameOf(file, commandLine, label); });
    }
    return RunBatch(files, jobCount, [&](const std::string& file) {
        const std::string name = NameOf(file, commandLine, label);
        const std::string bytes = ReadFileBytes(file, name);
        const std::string saved = SavedMapBytes(LoadMapBytes(bytes, name));
        // A file that is already right is not written at all, so a second run over the same files
        // changes nothing. If loading fails, the exception passes this point and RunBatch reports
        // it, with the file left as it was.
        if (saved != bytes) {
            WriteFileAtomically(file, saved);
        }
        return TBatchOutput{};
    });
}

}  // namespace lodeforge
