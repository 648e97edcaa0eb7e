// lodeforge-map diff: two levels compared as the editor reads them.
#include <optional>

#include "Commands.h"
#include "DiffPicture.h"
#include "PngBands.h"
#include "Tool.h"
#include "common/IntegerText.h"
#include "document/CellMerge.h"
#include "document/TileCounts.h"
#include "editing/LevelHeader.h"
#include "mapformat/MapCheck.h"
#include "mapformat/MapFile.h"
#include "mapio/WriteMapBytes.h"

namespace lodeforge {

namespace {

// The wording here describes what PrintDiffText, PrintDiffJson, LevelSummary and Diff produce, so
// a change to their output, to CropMargin or to the range of --cell-size has to be made in this
// text too.
const std::string DiffHelp = R"(Usage: lodeforge-map diff [OPTIONS] A B
       lodeforge-map diff --git PATH OLD-FILE OLD-HEX OLD-MODE NEW-FILE NEW-HEX NEW-MODE
                               [NEW-PATH RENAME-MESSAGE]

Compares two maps as the editor reads them, so a file and its normalized copy are the same
level. Prints the header lines that differ (title, terrain, background, water, width,
height), then the changed cells grouped into rectangles of one change, each with its columns
and rows, counted from 0 as the editor's status bar shows them, and what they were and are:
  Column 12-15, Row 5: Wooden Crate -> empty
then one summary line: the cells changed, and per tile how many cells gained (+) and lost (-)
it. Cells outside a level count as empty there. A title's bytes are read as Windows-1252 and
printed in UTF-8, the characters the editor shows. A or B may be /dev/null, no level: a level
added or removed is told in one line (its size, header and tile counts), not cell by cell.

Options:
  --git              take the arguments git gives an external diff program (the level's
                     path, then the old and the new file, each with its hash and mode;
                     /dev/null for a level added or removed; for a renamed or copied level
                     also its new path and git's message) and exit 0 unless there is
                     trouble (a version the editor refuses is told, not trouble): see
                     "Levels in git" in the README
  --format FORMAT    "text" (the default) or "json": one object with the members schema (1),
                     same, header (each line that differs: line, was, is), blocks (left, top,
                     right, bottom, was, is), cells_changed and tiles (tile, added, removed)
  --png OUT.png      also draw B as render does, with every changed cell outlined and what
                     was removed shown faded
  --cell-size N      the picture's cell size, 1 to 32 (default 32), as render's
  --crop             draw only the changed cells and 2 cells around them
  -h, --help         show this help

Exit status: as diff(1): 0 the same level, 1 different levels, 2 trouble (a usage error, a
file that cannot be read, or that the editor refuses, or a picture that cannot be written).
With --git: 0 unless there is trouble, since git stops at any other status.
)";

// Cells kept around the change by --crop; ReviewArea receives it together with the crop flag.
constexpr int CropMargin = 2;

// A side of the comparison: a level, or none (a level git adds or removes).
struct TSide {
    // Without a value for /dev/null and also for a refused side. Diff returns as soon as a side
    // has Refused set, so in all the comparing and printing below an empty Map means only that
    // there is no level.
    std::optional<TOpenedMap> Map;
    // What Cells() shows when Map has no value. It goes with a width and height of 0, so each cell
    // of the other side lies outside it and is compared with empty.
    TLevelGrid Empty;
    std::string Refused;  // with --git: why the editor would refuse this side, which is shown

    // The size comes from the header properties, not from the grid, and a missing level needs no
    // special case in CompareCells or ReviewArea.
    TShownCells Cells() const {
        return Map ? TShownCells{Map->Level(), Map->Properties.Width, Map->Properties.Height}
                   : TShownCells{Empty, 0, 0};
    }
};

std::string_view CellText(TCell cell) {
    return CellName(cell);
}

// Appends "Column 12-15" (or "Column 12" for one) to `text`: a large diff has a line for each of
// many thousand rectangles, so nothing is built apart.
void AppendSpan(std::string& text, std::string_view what, int first, int last) {
    // Both ends are inclusive, as in TChangedBlock: a block one cell wide has first equal to last
    // and shows a single number.
    text += what;
    text += ' ';
    text += std::to_string(first);
    if (last != first) {
        text += '-';
        text += std::to_string(last);
    }
}

// A header line that differs. The title is not copied: a title may be as large as a map file.
struct THeaderChange {
    // 0 is the title, which is handled apart throughout because its bytes need converting or
    // escaping; the other lines go through HeaderText.
    std::size_t Line = 0;  // an index into HeaderNames
    // Both point at the sides held by Diff, so those must outlive the list. HeaderChanges sets
    // them for each entry, and a side without a level is still a valid pointer to a TSide with no
    // Map.
    const TSide* Was = nullptr;
    const TSide* Is = nullptr;
};

// Header line `line` of a side as Save writes it (the title's bytes), no value for no level.
std::optional<std::string> HeaderValue(const TSide& side, std::size_t line) {
    // For the title the result is an empty string, which only tells that a level is there;
    // HeaderChanges compares the title's bytes in place, without a copy.
    if (!side.Map) {
        return std::nullopt;
    }
    return line == 0 ? std::string() : HeaderText(side.Map->Properties, line);
}

std::vector<THeaderChange> HeaderChanges(const TSide& before, const TSide& after) {
    std::vector<THeaderChange> changes;
    for (std::size_t line = 0; line < HeaderNames.size(); ++line) {
        const bool differs = HeaderValue(before, line) != HeaderValue(after, line) ||
                             (line == 0 && before.Map && after.Map &&
                              before.Map->Properties.Title != after.Map->Properties.Title);
        if (differs) {
            changes.push_back({line, &before, &after});
        }
    }
    return changes;
}

// A side's header line as text prints it: the title in double quotes, "no level" for none.
void AppendShown(TOutputStream& out, const TSide& side, std::size_t line) {
    // Printed without quotes, so it can't be mistaken for a level whose title is "no level".
    if (!side.Map) {
        out << "no level";
    } else if (line == 0) {
        out << '"';
        AppendTitleUtf8(out, side.Map->Properties.Title);
        out << '"';
    } else {
        out << HeaderText(side.Map->Properties, line);
    }
}

// A side's header line as a JSON value.
void AppendJsonValue(TOutputStream& out, const TSide& side, std::size_t line) {
    // A bare null, while each real value is a quoted string, numbers included: a width of 40 is
    // written as "40".
    if (!side.Map) {
        out << "null";
        return;
    }
    out << '"';
    if (line == 0) {
        AppendJsonString(out, side.Map->Properties.Title, true);
    } else {
        AppendJsonString(out, HeaderText(side.Map->Properties, line));
    }
    out << '"';
}

// The text diff, printed as the cells are compared.
// Returns the number of cells changed.
std::int64_t PrintDiffText(const std::string& heading, const std::vector<THeaderChange>& header,
                           const TSide& before, const TSide& after) {
    TOutputStream out;
    // Empty without --git, so the report then starts at the first difference.
    out << heading;
    for (const THeaderChange& change : header) {
        out << "Header " << HeaderNames[change.Line] << ": ";
        AppendShown(out, *change.Was, change.Line);
        out << " -> ";
        AppendShown(out, *change.Is, change.Line);
        out << '\n';
    }
    // One buffer serves all the blocks and is cleared for each, which saves building new strings
    // when there are many thousand.
    std::string line;
    // CompareCells hands over the blocks while it works and returns the totals at the end. That is
    // why the summary follows the blocks, and why no list of changes is kept.
    const TCellChanges cells =
        CompareCells(before.Cells(), after.Cells(), [&](const TChangedBlock& block) {
            line.clear();
            AppendSpan(line, "Column", block.Left, block.Right);
            line += ", ";
            AppendSpan(line, "Row", block.Top, block.Bottom);
            line += ": ";
            line += CellText(block.Was);
            line += " -> ";
            line += CellText(block.Is);
            line += '\n';
            out << line;
        });
    // Both tests are needed: a level with only a new title has no changed cells, and its report
    // ends with "0 cells changed" after the header line.
    if (header.empty() && cells.ChangedCells == 0) {
        out << "The same level\n";
        return 0;
    }
    out << GroupedDigits(cells.ChangedCells)
        << (cells.ChangedCells == 1 ? " cell changed" : " cells changed");
    // Picks the separator: a colon before the first tile named, commas after it. Four cells going
    // from Wooden Crate to empty give "4 cells changed: Wooden Crate -4".
    bool first = true;
    for (int position = 0; position < PaletteSize; ++position) {
        const std::int64_t added = cells.Added[static_cast<std::size_t>(position)];
        const std::int64_t removed = cells.Removed[static_cast<std::size_t>(position)];
        // Tiles the change doesn't touch are left out. A tile that only moved is still named, with
        // equal gains and losses, such as "+3 -3".
        if (added == 0 && removed == 0) {
            continue;
        }
        out << (first ? ": " : ", ") << Palette[static_cast<std::size_t>(position)].Text;
        first = false;
        if (added > 0) {
            out << " +" << GroupedDigits(added);
        }
        if (removed > 0) {
            out << " -" << GroupedDigits(removed);
        }
    }
    out << '\n';
    // Header differences are not in this count, so the caller has to look at the header list as
    // well.
    return cells.ChangedCells;
}

// An empty cell is null rather than a name. Palette names are written without escaping, so they
// must hold no quotes, backslashes or control characters.
void AppendJsonCell(TOutputStream& out, TCell cell) {
    if (IsEmptyCell(cell)) {
        out << "null";
    } else {
        out << '"' << Palette[TileIndex(cell)].Text << '"';
    }
}

// The JSON diff, printed as the cells are compared, in the layout QJsonDocument's indented form
// gives (its members in the order of their names).
std::int64_t PrintDiffJson(const std::vector<THeaderChange>& header, const TSide& before,
                           const TSide& after) {
    TOutputStream out;
    out << "{\n    \"blocks\": [\n";
    // The number of blocks isn't known while they are streamed, so the comma is written ahead of
    // each block but the first, and the closing bracket is chosen by whether there was one.
    bool firstBlock = true;
    std::string text;
    const TCellChanges cells =
        CompareCells(before.Cells(), after.Cells(), [&](const TChangedBlock& block) {
            text.clear();
            text += firstBlock ? "        {\n" : ",\n        {\n";
            firstBlock = false;
            text += "            \"bottom\": " + std::to_string(block.Bottom) + ",\n";
            text += "            \"is\": ";
            // AppendJsonCell writes straight to the stream, so the text gathered so far has to go
            // out before it. The assignment after the call then starts the buffer afresh.
            out << text;
            AppendJsonCell(out, block.Is);
            text = ",\n            \"left\": " + std::to_string(block.Left) + ",\n";
            text += "            \"right\": " + std::to_string(block.Right) + ",\n";
            text += "            \"top\": " + std::to_string(block.Top) + ",\n";
            text += "            \"was\": ";
            out << text;
            AppendJsonCell(out, block.Was);
            out << "\n        }";
        });
    out << (firstBlock ? "    ],\n" : "\n    ],\n");
    // The total exists only once CompareCells has returned, which the order by name happens to
    // suit: blocks, cells_changed, header, same, schema, tiles. A new member belongs at its sorted
    // place.
    out << "    \"cells_changed\": " << std::to_string(cells.ChangedCells) << ",\n";
    out << "    \"header\": [\n";
    for (std::size_t i = 0; i < header.size(); ++i) {
        const THeaderChange& change = header[i];
        out << "        {\n            \"is\": ";
        AppendJsonValue(out, *change.Is, change.Line);
        out << ",\n            \"line\": \"" << HeaderNames[change.Line]
            << "\",\n            \"was\": ";
        AppendJsonValue(out, *change.Was, change.Line);
        // The header list is complete beforehand, so here the comma can follow each entry except
        // the last.
        out << (i + 1 < header.size() ? "\n        },\n" : "\n        }\n");
    }
    out << "    ],\n";
    // The same condition decides "The same level" in the text report and the exit status in Diff;
    // the three must agree.
    out << "    \"same\": " << (header.empty() && cells.ChangedCells == 0 ? "true" : "false")
        << ",\n";
    out << "    \"schema\": 1,\n";
    out << "    \"tiles\": [\n";
    bool firstTile = true;
    for (int position = 0; position < PaletteSize; ++position) {
        const std::int64_t added = cells.Added[static_cast<std::size_t>(position)];
        const std::int64_t removed = cells.Removed[static_cast<std::size_t>(position)];
        if (added == 0 && removed == 0) {
            continue;
        }
        out << (firstTile ? "        {\n" : ",\n        {\n");
        firstTile = false;
        out << "            \"added\": " << std::to_string(added) << ",\n"
            << "            \"removed\": " << std::to_string(removed) << ",\n"
            << "            \"tile\": ";
        // A palette position doubles as the cell value of its tile, so the name is printed the
        // same way as in the blocks.
        AppendJsonCell(out, static_cast<TCell>(position));
        out << "\n        }";
    }
    out << (firstTile ? "    ]\n}\n" : "\n    ]\n}\n");
    return cells.ChangedCells;
}

void WriteDiffPicture(const std::string& target, const TSide& before, const TSide& after,
                      const TCellChanges& changes, int cellSize, bool crop) {
    const TShownCells beforeCells = before.Cells();
    const TShownCells afterCells = after.Cells();
    // Settles which cells are drawn, from both sides, so that cells present only in the old level
    // can be included.
    const TCellArea area = ReviewArea(beforeCells, afterCells, changes, crop, CropMargin);
    // The picture needs a terrain of at least 0 for each side: a negative one, say -1, is drawn as
    // 0, and so is a side with no level.
    const auto terrain = [](const TSide& side) {
        return side.Map ? std::max(side.Map->Properties.Terrain, 0) : 0;
    };
    const TDiffPicture picture(beforeCells, terrain(before), afterCells, terrain(after), area,
                               TCellScale{cellSize, 1});
    // Rows are drawn when the writer asks for them, `count` rows from `first` on, into the buffer
    // it supplies. The last argument is advice for the user, naming the options that make the
    // picture smaller.
    WritePngFile(
        target, picture.Width(), picture.Height(),
        [&](int first, int count, std::uint8_t* rows, std::size_t stride) {
            picture.DrawRows(first, count, rows, stride);
        },
        "draw it smaller with --cell-size, or only the change with --crop");
}

// A level added or removed, told in one line instead of cell by cell: its size, its header
// lines and how many cells hold each tile.
std::string LevelSummary(std::string_view what, const TOpenedMap& map) {
    const TLevelProperties& properties = map.Properties;
    std::string text = std::string(what) + ": " + std::to_string(properties.Width) + " x " +
                       std::to_string(properties.Height) + ", title " +
                       ShownHeaderText(0, HeaderText(properties, 0));
    for (std::size_t line = 1; line < 4; ++line) {
        text += ", " + HeaderText(properties, line);
    }
    TTileCounts counts;
    counts.Recount(map.Level(), properties.Width, properties.Height);
    // Widened before multiplying, since the product of two ints could overflow: 50,000 x 50,000 is
    // 2,500,000,000, more than a 32-bit int holds.
    const long long cells =
        static_cast<long long>(properties.Width) * static_cast<long long>(properties.Height);
    // Found by subtracting the empty cells: a 20 x 10 level with 150 empty cells gives "50 of 200
    // cells hold tiles".
    const long long held = cells - counts.Count(EmptyCell);
    text += "; " + GroupedDigits(held) + " of " + GroupedDigits(cells) + " cells " +
            (held == 1 ? "holds a tile" : "hold tiles");
    // Stays empty for a level without tiles, and the line then ends after the count, with no
    // colon.
    std::string tiles;
    for (int position = 0; position < PaletteSize; ++position) {
        if (const long long count = counts.Count(position); count > 0) {
            tiles += (tiles.empty() ? ": " : ", ") +
                     std::string(Palette[static_cast<std::size_t>(position)].Text) + " " +
                     GroupedDigits(count);
        }
    }
    return text + tiles + "\n";
}

// Reads one side. `name` is what messages call the file: with --git that is the level's path in
// the repository, since the file git passes may be a temporary one. An empty name means the path
// itself.
TSide ReadSide(const std::string& path, const std::string& name, bool gitMode) {
    TSide side;
    // Matched as text, so nothing is opened, and the side returned has neither Map nor Refused.
    if (path == "/dev/null") {
        return side;
    }
    const std::string shown = name.empty() ? path : name;
    // Kept outside the try: a file that can't be read is trouble with --git too, unlike one that
    // was read and then refused.
    const std::string bytes = ReadFileBytes(path, shown);
    try {
        side.Map = LoadMapBytes(bytes, shown);
    } catch (const TMapFileError& error) {
        // git stops at a failed diff: in a log of many commits a broken version is told, not
        // fatal.
        if (!gitMode) {
            throw;
        }
        // Diff recognizes a refused side by this text not being empty; Map stays without a value.
        side.Refused = error.what();
    }
    return side;
}

// Checks all the options and paths, then reads both sides, then settles the cases told without a
// comparison, and only then compares. The result follows diff(1), 0 or 1, except that --git turns
// 1 into 0; trouble leaves as an exception for RunDiff.
int Diff(const std::vector<std::string>& arguments) {
    TCommandLine commandLine("diff", DiffHelp);
    const QCommandLineOption git(QStringLiteral("git"), QStringLiteral("git's arguments"));
    const QCommandLineOption format(QStringLiteral("format"), QStringLiteral("output format"),
                                    QStringLiteral("FORMAT"), QStringLiteral("text"));
    const QCommandLineOption png(QStringLiteral("png"), QStringLiteral("picture"),
                                 QStringLiteral("OUT.png"));
    const QCommandLineOption cellSize(QStringLiteral("cell-size"), QStringLiteral("cell size"),
                                      QStringLiteral("N"));
    const QCommandLineOption crop(QStringLiteral("crop"), QStringLiteral("the change only"));
    for (const QCommandLineOption& option : {git, format, png, cellSize, crop}) {
        commandLine.AddOption(option);
    }
    if (!commandLine.Parse(arguments)) {
        return ExitSuccess;
    }
    const std::string formatName = commandLine.Value(format);
    if (formatName != "text" && formatName != "json") {
        // This and the later checks count on Fail not returning: the code after them uses the
        // format and indexes the arguments without testing again.
        commandLine.Fail("--format takes \"text\" or \"json\", not \"" + formatName + "\"");
    }
    // Used only for the picture, as is --crop; without --png the value is still checked for range
    // but changes nothing.
    const int cells = commandLine.Number(cellSize, 1, FullCellSize).value_or(FullCellSize);
    if (commandLine.IsSet(png) && !HasPngSuffix(commandLine.Value(png))) {
        commandLine.Fail("writes PNG files only, and \"" + commandLine.Value(png) +
                         "\" does not end in \".png\"");
    }
    const bool gitMode = commandLine.IsSet(git);
    std::string beforePath;
    std::string afterPath;
    std::string beforeName;
    std::string afterName;
    std::string heading;
    if (gitMode) {
        // The bounds only let through the shortest and the longest form; the exact counts, 1, 7 or
        // 9, are sorted out below.
        const std::vector<std::string> given = commandLine.Files(1, 9);
        if (given.size() == 1) {
            // git names an unmerged path alone.
            Print(stdout, "lodeforge-map diff " + given[0] + ": unmerged\n");
            return ExitSuccess;
        }
        if (given.size() != 7 && given.size() != 9) {
            commandLine.Fail(
                "--git expects the seven arguments git gives (nine for a renamed "
                "or copied level), but got " +
                std::to_string(given.size()));
        }
        // A renamed or copied level: git adds the new path and its message ("similarity
        // index 90%\nrename from ...\nrename to ...\n").
        const std::string& newPath = given.size() == 9 ? given[7] : given[0];
        // git's order is path, old file, hash, mode, new file, hash, mode, which puts the two
        // files at 1 and 4. The hashes and modes are not used.
        beforePath = given[1];
        afterPath = given[4];
        beforeName = "a/" + given[0];
        afterName = "b/" + newPath;
        heading = "lodeforge-map diff " + beforeName + " " + afterName + "\n";
        // The paths can differ only when nine arguments were given, so given[8] exists here.
        if (newPath != given[0]) {
            const bool copied = given[8].find("copy from ") != std::string::npos;
            heading +=
                std::string(copied ? "copied " : "renamed ") + given[0] + " -> " + newPath + "\n";
        }
    } else {
        // The names and the heading stay empty in this form, so messages show the paths as they
        // were typed.
        const std::vector<std::string> given = commandLine.Files(2, 2);
        beforePath = given[0];
        afterPath = given[1];
    }
    if (commandLine.IsSet(png)) {
        // Done before either side is read, and well before the picture is written, so a target
        // that names an input can't replace it.
        commandLine.RefuseWritingOverInputs({beforePath, afterPath}, commandLine.Value(png));
    }
    const TSide before = ReadSide(beforePath, beforeName, gitMode);
    const TSide after = ReadSide(afterPath, afterName, gitMode);
    // Reached with a refusal only under --git, as ReadSide throws otherwise. Both sides have been
    // read by now, so two broken versions are both told, a line each; no picture or JSON is
    // produced.
    if (!before.Refused.empty() || !after.Refused.empty()) {
        Print(stdout, heading + before.Refused + (before.Refused.empty() ? "" : "\n") +
                          after.Refused + (after.Refused.empty() ? "" : "\n"));
        return ExitSuccess;
    }
    // True when exactly one side has a level. With --png or JSON such a pair goes on to the full
    // comparison instead, and two /dev/null sides do too, ending as "The same level".
    if (formatName == "text" && !commandLine.IsSet(png) &&
        before.Map.has_value() != after.Map.has_value()) {
        Print(stdout, heading + (before.Map ? LevelSummary("Level removed", *before.Map)
                                            : LevelSummary("Level added", *after.Map)));
        return gitMode ? ExitSuccess : 1;
    }
    // The entries point into `before` and `after`, which stay unchanged until the report is
    // printed.
    const std::vector<THeaderChange> header = HeaderChanges(before, after);
    // The picture first, from a comparison that keeps only what the picture needs; the report
    // is printed from a second one as it goes, so neither holds the changes.
    if (commandLine.IsSet(png)) {
        const TCellChanges changes =
            CompareCells(before.Cells(), after.Cells(), [](const TChangedBlock&) {});
        WriteDiffPicture(commandLine.Value(png), before, after, changes, cells,
                         commandLine.IsSet(crop));
    }
    std::int64_t changedCells = 0;
    if (formatName == "json") {
        changedCells = PrintDiffJson(header, before, after);
    } else {
        changedCells = PrintDiffText(heading, header, before, after);
    }
    if (gitMode) {
        return ExitSuccess;
    }
    // A changed title alone leaves changedCells at 0, yet the levels differ and the status is 1.
    return header.empty() && changedCells == 0 ? 0 : 1;
}

}  // namespace

// Turns failures into the statuses of diff, where the other commands use 3 and 4 for files they
// can't read or write.
int RunDiff(const std::vector<std::string>& arguments) {
    // diff(1)'s statuses: trouble is 2, whatever its cause.
    try {
        const int status = Diff(arguments);
        // Inside the try and ahead of the return, so that an error it throws over a report that
        // wasn't fully written gives 2 instead of the 0 or 1 already worked out.
        CheckStandardOutput();
        return status;
    } catch (const TUsageError&) {
        // Left to the caller, which reports usage errors for all the commands. This handler has to
        // come before the wider one, or the error would be printed and ended there.
        throw;
    } catch (const std::exception& error) {
        PrintError(error.what());
        return 2;
    }
}

}  // namespace lodeforge
