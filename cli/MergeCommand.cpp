// lodeforge-map merge: a three-way merge of a level by cell and by header line.
#include <optional>

#include "Commands.h"
#include "LevelHeader.h"
#include "Tool.h"
#include "common/IntegerText.h"
#include "document/CellMerge.h"
#include "mapformat/MapCheck.h"
#include "mapformat/TileCodes.h"

namespace lodeforge {

namespace {

const std::string MergeHelp = std::string(R"(Usage: lodeforge-map merge [OPTIONS] BASE OURS THEIRS

Merges the changes OURS and THEIRS made to BASE, by cell and by header line (title, terrain,
background, water, width, height), all read as the editor reads them. A cell or header line
changed on one side only takes that side; changed the same way on both, that value; changed
differently on both, it is a conflict. Width and height merge as header lines, and cells
outside a side's level count as empty there. The single-instance tiles (Heart Crate, Gem
Crate, Enemy 1, Enemy 2) stay single: a merge that would leave two copies of one is a
conflict at each of them. A tile one side put where the merged width or height leaves no
cell (the other side made the level smaller) is a conflict too. The result is written as the
editor's Save writes it, into OURS unless -o is given (git's merge driver: "lodeforge-map
merge %O %A %B"). Each conflict is listed with its column and row (counted from 0, as the
editor's status bar shows them) or its header line, and what BASE, OURS and THEIRS hold
there; the written map holds OURS's value at each conflict, so it always opens in the editor.

Options:
  -o, --output OUT       write the merged map to OUT instead of OURS
  --conflicts-as TILE    write TILE at every conflicting cell instead of OURS's value, to find
                         them in the editor: its map character ("D") or its name ("Door")
  -h, --help             show this help

)") + std::string(ExitStatusHelp);

std::string CellText(TCell cell) {
    return IsEmptyCell(cell) ? "empty" : std::string(Palette[TileIndex(cell)].Text);
}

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

TShownCells Shown(const TOpenedMap& map) {
    return {map.Level(), map.Properties.Width, map.Properties.Height};
}

}  // namespace

int RunMerge(const std::vector<std::string>& arguments) {
    TCommandLine commandLine("merge", MergeHelp);
    const QCommandLineOption output = OutputOption();
    const QCommandLineOption conflictsAs(QStringLiteral("conflicts-as"),
                                         QStringLiteral("conflict tile"), QStringLiteral("TILE"));
    commandLine.AddOption(output);
    commandLine.AddOption(conflictsAs);
    if (!commandLine.Parse(arguments)) {
        return ExitSuccess;
    }
    const std::vector<std::string> files = commandLine.Files(3, 3);
    std::optional<TCell> conflictTile;
    if (commandLine.IsSet(conflictsAs)) {
        conflictTile = NamedTile(commandLine.Value(conflictsAs));
        if (!conflictTile) {
            commandLine.Fail("--conflicts-as takes a tile's map character or name, not \"" +
                             commandLine.Value(conflictsAs) + "\"");
        }
    }
    const std::string target = commandLine.IsSet(output) ? commandLine.Value(output) : files[1];
    const TOpenedMap base = LoadMapFile(files[0]);
    const TOpenedMap ours = LoadMapFile(files[1]);
    const TOpenedMap theirs = LoadMapFile(files[2]);

    std::string report;
    std::int64_t conflicts = 0;
    TLevelProperties merged = ours.Properties;
    for (std::size_t line = 0; line < HeaderNames.size(); ++line) {
        const std::string b = HeaderText(base.Properties, line);
        const std::string o = HeaderText(ours.Properties, line);
        const std::string t = HeaderText(theirs.Properties, line);
        const std::optional<std::string> value = MergeValue(b, o, t);
        if (!value) {
            ++conflicts;
            const auto quoted = [line](const std::string& text) {
                return ShownHeaderText(line, text);
            };
            report += "Conflict in header " + std::string(HeaderNames[line]) + ": base " +
                      quoted(b) + ", ours " + quoted(o) + ", theirs " + quoted(t) + "\n";
        } else if (*value != o) {
            CopyHeaderLine(theirs.Properties, merged, line);
        }
    }
    TCellMerge cells =
        MergeCells(Shown(base), Shown(ours), Shown(theirs), merged.Width, merged.Height);
    for (const TCellConflict& conflict : cells.Conflicts) {
        ++conflicts;
        report +=
            "Conflict at Column " + std::to_string(conflict.Column) + ", Row " +
            std::to_string(conflict.Row) + ": " +
            (conflict.Outside ? "outside the merged level of " + std::to_string(merged.Width) +
                                    " x " + std::to_string(merged.Height) + "; "
                              : std::string()) +
            (conflict.SingleInstance
                 ? "a level holds one " +
                       CellText(IsEmptyCell(conflict.Ours) ? conflict.Theirs : conflict.Ours) + "; "
                 : std::string()) +
            "base " + CellText(conflict.Base) + ", ours " + CellText(conflict.Ours) + ", theirs " +
            CellText(conflict.Theirs) + "\n";
        if (conflictTile && !conflict.Outside) {
            cells.Level[conflict.Column][conflict.Row] = *conflictTile;
        }
    }
    WriteFileAtomically(target, SavedMapBytes(cells.Level, merged));
    if (conflicts == 0) {
        return ExitSuccess;
    }
    report += GroupedDigits(conflicts) + (conflicts == 1 ? " conflict" : " conflicts") + "; \"" +
              target + "\" holds " +
              (conflictTile ? CellText(*conflictTile) +
                                  " at each conflicting cell and ours at "
                                  "each conflicting header line"
                            : std::string("ours at each")) +
              "\n";
    Print(stdout, report);
    return ExitFindings;
}

}  // namespace lodeforge
