// lodeforge-map merge: a three-way merge of a level by cell and by header line.
#include <optional>

#include "Commands.h"
#include "Tool.h"
#include "common/IntegerText.h"
#include "document/CellMerge.h"
#include "editing/LevelHeader.h"
#include "editing/LevelMerge.h"
#include "mapformat/MapCheck.h"
#include "mapformat/TileCodes.h"

namespace lodeforge {

namespace {

// The members named under --format are those PrintMergeJson writes, and the kinds of conflict
// described here are told apart by BlockKind, so the text has to follow changes to either.
const std::string MergeHelp = std::string(R"(Usage: lodeforge-map merge [OPTIONS] BASE OURS THEIRS

Merges the changes OURS and THEIRS made to BASE, by cell and by header line (title, terrain,
background, water, width, height), all read as the editor reads them. A cell or header line
changed on one side only takes that side; changed the same way on both, that value; changed
differently on both, it is a conflict. Width and height merge as header lines, and cells
outside a side's level count as empty there. An empty BASE is no level (git's base for a
level added on both sides). The single-instance tiles (Heart Crate, Gem Crate, Enemy 1, Enemy
2) stay single: a merge that would leave two copies of one is a conflict at each of them. A
tile one side put where the merged width or height leaves no cell (the other side made the
level smaller) is a conflict too; where ours changed such cells the width or height keeps
ours', and so do those cells.

Nothing is lost silently: when OURS or THEIRS holds what the editor does not keep (a NUL and
what follows it, a header number or water line naming nothing the editor knows, a character
standing for no tile, characters past the level's width or height), the level is not merged:
that is a conflict, OURS is left as it stands, byte for byte, and the message says why.

The result is written as the editor's Save writes it, into OURS unless -o is given (git's
merge driver: "lodeforge-map merge --path %P %O %A %B"). Each conflict is listed with its
columns and rows (counted from 0, as the editor's status bar shows them, neighbouring cells of
one conflict as one rectangle) or its header line, and what BASE, OURS and THEIRS hold there;
the written map holds OURS's value at each conflict, so it always opens in the editor.

Options:
  -o, --output OUT       write the merged map to OUT instead of OURS
  --path PATH            the level's path, which every message names (git's %P)
  --format FORMAT        "text" (the default) or "json": one object with the members schema
                         (1), level, merged, clean, conflicts, unkept (side, line, column,
                         message, more), header (line, base, ours, theirs, why) and cells
                         (left, top, right, bottom, cells, kind, base, ours, theirs)
  --conflicts-as TILE    write TILE at every conflicting cell instead of OURS's value, to find
                         them in the editor: its map character ("D") or its name ("Door"); not
                         a tile a level holds once
  --merge-base           merge the merge bases of a criss-cross history (git's
                         merge.lodeforge.recursive driver): the result carries what it left
                         undecided, after a NUL, so that the outer merge conflicts there again;
                         prints nothing and exits 0
  -h, --help             show this help

)") + std::string(ExitStatusHelp);

std::string CellText(TCell cell) {
    return std::string(CellName(cell));
}

// Changes A to Z alone, whatever the locale; bytes outside ASCII pass through as they are, so two
// names that differ in those stay different.
std::string LowerAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

// The tile --conflicts-as names: a map character that stands for a tile, or a tile's name in
// any letter case.
std::optional<TCell> NamedTile(const std::string& name) {
    // The map character is tried first and in its exact case. A single character that stands for
    // no tile is not refused yet: it still goes through the names below.
    if (name.size() == 1 && !IsEmptyCell(PositionOfMapChar(name[0]))) {
        return PositionOfMapChar(name[0]);
    }
    for (int position = 0; position < PaletteSize; ++position) {
        if (LowerAscii(std::string(Palette[static_cast<std::size_t>(position)].Text)) ==
            LowerAscii(name)) {
            return static_cast<TCell>(position);
        }
    }
    return std::nullopt;
}

// An empty cell is written as null, not as a name, so that a script need not know how emptiness is
// worded. It also keeps TileIndex to cells that hold a tile.
void CellJson(TJsonWriter& json, std::string_view name, TCell cell) {
    if (IsEmptyCell(cell)) {
        json.Value(name, "null");
    } else {
        json.String(name, Palette[TileIndex(cell)].Text);
    }
}

// Ours and theirs arrive as plain text and become a filled optional, so null shows up for a
// missing base alone.
void HeaderJson(TJsonWriter& json, std::string_view name, std::size_t line,
                const std::optional<std::string>& text) {
    // The title's Windows-1252 bytes as its characters; the other lines are ASCII.
    if (text) {
        json.String(name, *text, line == 0);
    } else {
        json.Value(name, "null");
    }
}

// The order decides when a block has more than one flag: one that is both outside and
// single-instance is reported as "outside". PrintMergeText has no such order and prints a clause
// for each flag.
std::string_view BlockKind(const TConflictBlock& block) {
    return block.Outside          ? "outside"
           : block.SingleInstance ? "single-instance"
           : block.BaseUndecided  ? "undecided-base"
                                  : "changed";
}

// The merge as one JSON object, for an editor or a script to walk the conflicts, printed as
// it is written (its members in the order of their names, as QJsonDocument writes them): a
// merge may have a conflict a cell.
void PrintMergeJson(const TLevelMerge& merge, const std::string& level) {
    TOutputStream out;
    TJsonWriter json(out);
    // The members go out in the order of these calls and nothing sorts them later, so a new one
    // has to be put at its alphabetical place by hand, as "bottom" stands between "base" and
    // "cells".
    json.Open('{');
    json.Open('[', "cells");
    for (const TConflictBlock& block : merge.CellConflicts) {
        json.Open('{');
        CellJson(json, "base", block.Base);
        json.Number("bottom", block.Cells.Bottom);
        json.Number("cells", block.CellCount());
        json.String("kind", BlockKind(block));
        json.Number("left", block.Cells.Left);
        CellJson(json, "ours", block.Ours);
        json.Number("right", block.Cells.Right);
        CellJson(json, "theirs", block.Theirs);
        json.Number("top", block.Cells.Top);
        json.Close('}');
    }
    json.Close(']');
    json.Value("clean", merge.Clean() ? "true" : "false");
    json.Number("conflicts", merge.ConflictCount());
    json.Open('[', "header");
    for (const THeaderConflict& conflict : merge.HeaderConflicts) {
        json.Open('{');
        HeaderJson(json, "base", conflict.Line, conflict.Base);
        json.String("line", HeaderNames[conflict.Line]);
        HeaderJson(json, "ours", conflict.Line, conflict.Ours);
        HeaderJson(json, "theirs", conflict.Line, conflict.Theirs);
        json.String("why", conflict.Why);
        json.Close('}');
    }
    json.Close(']');
    // A path may hold bytes that are not valid UTF-8. The way through QString replaces those with
    // U+FFFD, so the JSON stays readable. The temporary bytes the view looks into live until this
    // call is over.
    json.String(
        "level",
        View(QString::fromUtf8(level.data(), static_cast<qsizetype>(level.size())).toUtf8()));
    // Differs from "clean": a level merged with conflicts has merged true and clean false, while
    // one left alone because of unkept content has merged false.
    json.Value("merged", merge.Unkept.empty() ? "true" : "false");
    json.Number("schema", 1);
    json.Open('[', "unkept");
    // The list is flat: each entry repeats its side instead of being grouped under it.
    for (const TUnkeptSide& side : merge.Unkept) {
        for (const TUnkeptContent& content : side.Content) {
            json.Open('{');
            json.Number("column", content.Column);
            json.Number("line", content.Line);
            json.String("message", content.Message);
            json.Number("more", content.More);
            json.String("side", side.Side);
            json.Close('}');
        }
    }
    json.Close(']');
    json.Close('}');
}

// Gives "Column 3" for 3 to 3 and "Column 3-5" for 3 to 5; both ends belong to the span.
std::string Span(std::string_view what, int first, int last) {
    return std::string(what) + " " + std::to_string(first) +
           (last != first ? "-" + std::to_string(last) : std::string());
}

// The merge's conflicts in text, a line each, every line led by `prefix` (the level's path),
// printed as they are made: a merge may have a conflict a cell.
void PrintMergeText(TOutputStream& out, const TLevelMerge& merge, const TLevelProperties& merged,
                    const std::string& prefix) {
    std::string report;
    for (const TUnkeptSide& side : merge.Unkept) {
        for (const TUnkeptContent& content : side.Content) {
            // A column of 0 or less is left out of the message. More counts further findings of
            // the same sort, which are summed up here and not listed.
            report = prefix + "Conflict: " + side.Side +
                     " holds what the editor does not keep, so the level is not merged: line " +
                     std::to_string(content.Line) +
                     (content.Column > 0 ? ", column " + std::to_string(content.Column) : "") +
                     ": " + content.Message +
                     (content.More > 0 ? " (and " + GroupedDigits(content.More) + " more)" : "") +
                     "\n";
            out << report;
        }
    }
    for (const THeaderConflict& conflict : merge.HeaderConflicts) {
        // Each value is shown according to its header line, so the lambda carries the conflict's
        // Line along. Base is tested before it is read, as it may be missing; ours and theirs are
        // there in every conflict.
        const auto quoted = [&conflict](const std::string& text) {
            return ShownHeaderText(conflict.Line, text);
        };
        out << prefix + "Conflict in header " + std::string(HeaderNames[conflict.Line]) + ": " +
                   (conflict.Why.empty() ? "" : conflict.Why + "; ") + "base " +
                   (conflict.Base ? quoted(*conflict.Base) : "none") + ", ours " +
                   quoted(conflict.Ours) + ", theirs " + quoted(conflict.Theirs) + "\n";
    }
    for (const TConflictBlock& block : merge.CellConflicts) {
        const long long count = block.CellCount();
        // A block over columns 3 to 5 of row 2 starts "Conflict at Column 3-5, Row 2 (3 cells): ".
        // For a single-instance tile one side may be empty at this place, so the tile's name comes
        // from ours if it holds one and from theirs otherwise. An undecided base has no value to
        // show, and its clause takes the place of the base tile.
        report = prefix + "Conflict at " + Span("Column", block.Cells.Left, block.Cells.Right) +
                 ", " + Span("Row", block.Cells.Top, block.Cells.Bottom) +
                 (count > 1 ? " (" + GroupedDigits(count) + " cells)" : "") + ": " +
                 (block.Outside ? "outside the merged level of " + std::to_string(merged.Width) +
                                      " x " + std::to_string(merged.Height) + "; "
                                : std::string()) +
                 (block.SingleInstance
                      ? "a level holds one " +
                            CellText(IsEmptyCell(block.Ours) ? block.Theirs : block.Ours) + "; "
                      : std::string()) +
                 (block.BaseUndecided ? "undecided in the merge of the merge bases; "
                                      : "base " + CellText(block.Base) + ", ") +
                 "ours " + CellText(block.Ours) + ", theirs " + CellText(block.Theirs) + "\n";
        out << report;
    }
}

}  // namespace

// Options are checked first, then all three files are read and merged in memory, and the output is
// written last. The report follows the writing, so it speaks of a file that is already in place.
int RunMerge(const std::vector<std::string>& arguments) {
    TCommandLine commandLine("merge", MergeHelp);
    const QCommandLineOption output = OutputOption();
    const QCommandLineOption conflictsAs(QStringLiteral("conflicts-as"),
                                         QStringLiteral("conflict tile"), QStringLiteral("TILE"));
    const QCommandLineOption path(QStringLiteral("path"), QStringLiteral("the level's path"),
                                  QStringLiteral("PATH"));
    const QCommandLineOption format(QStringLiteral("format"), QStringLiteral("output format"),
                                    QStringLiteral("FORMAT"), QStringLiteral("text"));
    const QCommandLineOption mergeBase(QStringLiteral("merge-base"),
                                       QStringLiteral("a merge of merge bases"));
    for (const QCommandLineOption& option : {output, conflictsAs, path, format, mergeBase}) {
        commandLine.AddOption(option);
    }
    if (!commandLine.Parse(arguments)) {
        return ExitSuccess;
    }
    const std::vector<std::string> files = commandLine.Files(3, 3);
    const std::string formatName = commandLine.Value(format);
    if (formatName != "text" && formatName != "json") {
        commandLine.Fail("--format takes \"text\" or \"json\", not \"" + formatName + "\"");
    }
    // Stays empty without --conflicts-as; further down, that is what tells whether conflicting
    // cells are to be marked.
    std::optional<TCell> conflictTile;
    if (commandLine.IsSet(conflictsAs)) {
        conflictTile = NamedTile(commandLine.Value(conflictsAs));
        if (!conflictTile) {
            commandLine.Fail("--conflicts-as takes a tile's map character or name, not \"" +
                             commandLine.Value(conflictsAs) + "\"");
        }
        // Written at every conflict, a tile the level holds once would be there many times.
        if (IsSingleInstanceTile(*conflictTile)) {
            commandLine.Fail("--conflicts-as takes a tile a level may hold many of, not " +
                             CellText(*conflictTile) + ", which a level holds once");
        }
    }
    // files holds BASE, OURS and THEIRS in this order, so index 1 is OURS, both here and in the
    // test before writing.
    const std::string target = commandLine.IsSet(output) ? commandLine.Value(output) : files[1];
    // git's temporary files mean nothing to a designer: messages name the level's path (%P).
    const std::string level = commandLine.IsSet(path) ? commandLine.Value(path) : std::string();
    // With --path levels/a.txt, a message about the second file names "levels/a.txt (ours)";
    // without it, the file's own path.
    const auto named = [&level](const std::string& file, const char* side) {
        return level.empty() ? file : level + " (" + side + ")";
    };
    // All three are held in memory before any writing, since the target is usually OURS itself.
    const std::string baseBytes = ReadFileBytes(files[0], named(files[0], "base"));
    const std::string oursBytes = ReadFileBytes(files[1], named(files[1], "ours"));
    const std::string theirsBytes = ReadFileBytes(files[2], named(files[2], "theirs"));
    TLevelMerge merge =
        MergeLevels(baseBytes, oursBytes, theirsBytes,
                    {named(files[0], "base"), named(files[1], "ours"), named(files[2], "theirs")});
    // Leaves before the marking and the reports: --conflicts-as and --format are still checked
    // above but have no effect here. The status is success even with conflicts, so that git
    // carries on and uses the result as the base of its outer merge.
    if (commandLine.IsSet(mergeBase)) {
        // The base of git's outer merge: what this merge left undecided travels with it.
        WriteFileAtomically(target, MergeBaseBytes(merge));
        return ExitSuccess;
    }
    // With unkept content there is no merged level to mark, and the bytes have to stay those of
    // ours.
    if (merge.Unkept.empty() && conflictTile) {
        bool marked = false;
        for (const TConflictBlock& block : merge.CellConflicts) {
            // These cells lie beyond the merged width or height, so merge.Level has no place for
            // them and indexing it would run past its end.
            if (block.Outside) {
                continue;
            }
            // The rectangle's bounds are inclusive, hence <=, and the level is indexed by column
            // first, then row.
            for (int column = block.Cells.Left; column <= block.Cells.Right; ++column) {
                for (int row = block.Cells.Top; row <= block.Cells.Bottom; ++row) {
                    merge.Level[column][static_cast<std::size_t>(row)] = *conflictTile;
                    marked = true;
                }
            }
        }
        if (marked) {
            // Bytes was made before the tiles were put in, so it has to be built again or the
            // marks would not reach the file. With header conflicts alone nothing was marked and
            // the merge's own bytes serve.
            merge.Bytes = SavedMapBytes(merge.Level, merge.Properties);
        }
    }
    // A level not merged keeps ours as it stands: into OURS nothing is written at all.
    if (merge.Unkept.empty() || target != files[1]) {
        WriteFileAtomically(target, merge.Bytes);
    }
    const std::string shownTarget = level.empty() ? target : level;
    // JSON is printed for a clean merge too, so a script has an object to read each time; in text
    // a clean merge says nothing.
    if (formatName == "json") {
        PrintMergeJson(merge, shownTarget);
        return merge.Clean() ? ExitSuccess : ExitFindings;
    }
    if (merge.Clean()) {
        return ExitSuccess;
    }
    const std::string prefix = level.empty() ? std::string() : level + ": ";
    TOutputStream out;
    PrintMergeText(out, merge, merge.Properties, prefix);
    const long long conflicts = merge.ConflictCount();
    std::string report =
        prefix + GroupedDigits(conflicts) + (conflicts == 1 ? " conflict" : " conflicts");
    // With a single rectangle the count is left out, as the conflict's own line has already given
    // its cells.
    if (merge.CellConflicts.size() > 1) {
        report += " (" + GroupedDigits(merge.ConflictCells) + " cells in " +
                  GroupedDigits(static_cast<long long>(merge.CellConflicts.size())) +
                  " rectangles)";
    }
    // Unkept content is asked about first: the level was not merged then and no tile was marked,
    // even if --conflicts-as was given.
    report +=
        "; \"" + shownTarget + "\" " +
        (!merge.Unkept.empty() ? std::string("keeps ours as it stands, byte for byte")
         : conflictTile        ? "holds " + CellText(*conflictTile) +
                              " at each conflicting cell and ours at each conflicting header line"
                        : std::string("holds ours at each")) +
        "\n";
    out << report;
    return ExitFindings;
}

}  // namespace lodeforge
