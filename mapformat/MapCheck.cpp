#include "mapformat/MapCheck.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>

#include "document/Palette.h"
#include "mapformat/MapFile.h"
#include "mapformat/TileCodes.h"

namespace lodeforge {

namespace {

constexpr int TitleLine = 1;
constexpr int TerrainLine = 2;
constexpr int BackgroundLine = 3;
constexpr int WaterLine = 4;
constexpr int FirstMapLine = 5;

// Longest piece of a file's text quoted in a message.
constexpr std::size_t MaxQuoted = 40;

// Text from the file in double quotes, with quotes, backslashes and bytes outside printable
// ASCII escaped, so that every message is plain ASCII.
std::string Quoted(std::string_view text) {
    std::string quoted = "\"";
    for (const char c : text.substr(0, MaxQuoted)) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (byte < 0x20 || byte > 0x7E) {
            std::array<char, 5> hex{};
            std::snprintf(hex.data(), hex.size(), "\\x%02X", byte);
            quoted += hex.data();
        } else {
            quoted += c;
        }
    }
    quoted += text.size() > MaxQuoted ? "\"..." : "\"";
    return quoted;
}

std::string Number(long long value) {
    return std::to_string(value);
}

// Collects the findings of one file, whose lines it holds as the editor splits them.
class TChecker {
  public:
    // Only the lines a finding quotes are kept, the header and the first map line, and the
    // rest are counted: a file of empty lines would need 16 bytes a line for their views.
    explicit TChecker(std::string_view bytes)
        : Lines(SplitMapLines(bytes, FirstMapLine)), LineCount(CountMapLines(bytes)) {}

    const std::vector<std::string_view> Lines;
    const std::size_t LineCount;
    std::vector<TFinding> Findings;

    void Add(int line, int column, TSeverity severity, std::string message) {
        Findings.push_back({line, column, severity, std::move(message)});
    }
    void Warn(int line, int column, std::string message) {
        Add(line, column, TSeverity::Warning, std::move(message));
    }

    // The editor refuses the file: too few lines, or a level past its limits.
    void ReportRefusal() {
        const long long count = static_cast<long long>(LineCount);
        if (count < FirstMapLine) {
            Add(std::max<int>(static_cast<int>(count), TitleLine), 0, TSeverity::Error,
                "the file has " + Number(count) + (count == 1 ? " line" : " lines") +
                    ", but a map needs four header lines and at least one map line: the "
                    "editor refuses it");
            return;
        }
        Add(FirstMapLine, 0, TSeverity::Error,
            "the level of " + Number(static_cast<long long>(Lines[FirstMapLine - 1].size())) +
                " by " + Number(count - (FirstMapLine - 1)) +
                " cells is too large: the editor takes at most " + Number(MaxStoredExtent) +
                " columns, " + Number(MaxStoredExtent) + " rows and " + Number(MaxStoredCells) +
                " cells, and refuses it");
    }

    // A terrain or background line. The number is what follows the first space.
    void CheckChooserNumber(int line, std::string_view text, std::optional<std::int32_t> number,
                            std::string_view what, int count) {
        const std::size_t space = text.find(' ');
        const std::size_t start = space == std::string_view::npos ? 0 : space + 1;
        const int column = static_cast<int>(start) + 1;
        if (!number) {
            Warn(line, column,
                 std::string(what) + " number " + Quoted(text.substr(start)) +
                     " is unreadable: the editor ignores it");
        } else if (ChooserPosition(*number, count) < 0) {
            const std::string range = count == 1 ? "only 1" : "1 to " + Number(count);
            Warn(line, column,
                 std::string(what) + " " + Number(*number) + " names no " + std::string(what) +
                     " (" + range + "): the editor chooses none and saves " + std::string(what) +
                     " 0");
        }
    }

    void CheckHeader(const TMapFile& map) {
        CheckChooserNumber(TerrainLine, Lines[TerrainLine - 1], map.TerrainNumber, "terrain",
                           TerrainTypeCount);
        CheckChooserNumber(BackgroundLine, Lines[BackgroundLine - 1], map.BackgroundNumber,
                           "background", BackgroundTypeCount);
        if (!ReadWaterType(map.WaterLine)) {
            Warn(WaterLine, 0,
                 "water line " + Quoted(map.WaterLine) +
                     " is not \"water clear\", \"water murky\" or \"water dark\": the editor "
                     "keeps its water type");
        }
    }

    void CheckSize(const TMapFile& map) {
        const auto outside = [](int value) { return FieldValue(value) != value; };
        if (outside(map.Width)) {
            const bool wide = map.Width > MaxLevelSide;
            Warn(FirstMapLine, wide ? MaxLevelSide + 1 : 0,
                 "the level is " + Number(map.Width) + " cells wide, outside " +
                     Number(MinLevelSide) + " to " + Number(MaxLevelSide) +
                     ": the editor clamps the width to " + Number(FieldValue(map.Width)) +
                     (wide ? " and saves only the columns before this one" : ""));
        }
        if (outside(map.Height)) {
            const bool tall = map.Height > MaxLevelSide;
            Warn(tall ? FirstMapLine + MaxLevelSide : FirstMapLine + map.Height - 1, 0,
                 "the level is " + Number(map.Height) + " rows high, outside " +
                     Number(MinLevelSide) + " to " + Number(MaxLevelSide) +
                     ": the editor clamps the height to " + Number(FieldValue(map.Height)) +
                     (tall ? " and saves only the rows before this line" : ""));
        }
    }

    // Line lengths against the first map line, and characters that stand for no tile among
    // those the editor reads (up to its column count).
    void CheckMapLines(const TMapFile& map, int levelColumns) {
        for (std::size_t row = 0; row < map.MapLines.size(); ++row) {
            const std::string_view text = map.MapLines[row];
            const int line = FirstMapLine + static_cast<int>(row);
            const int length = static_cast<int>(text.size());
            if (length < map.Width) {
                Warn(line, length + 1,
                     "map line is " + Number(length) + " characters, shorter than the first (" +
                         Number(map.Width) + "): the editor leaves the rest of the row empty");
            } else if (length > map.Width) {
                std::string message = "map line is " + Number(length) +
                                      " characters, longer than the first (" + Number(map.Width) +
                                      ")";
                if (length > levelColumns) {
                    message +=
                        ": the editor ignores it from column " + Number(levelColumns + 1) + " on";
                }
                Warn(line, map.Width + 1, std::move(message));
            }
            const int read = std::min(length, levelColumns);
            for (int column = 0; column < read; ++column) {
                const char c = text[static_cast<std::size_t>(column)];
                if (c != ' ' && IsEmptyCell(PositionOfMapChar(c))) {
                    Warn(line, column + 1,
                         Quoted(std::string_view(&c, 1)) +
                             " stands for no tile: the editor leaves the cell empty");
                }
            }
        }
    }

    // Every copy of a single-instance tile after the first, in reading order.
    void CheckSingleInstanceTiles(const TLevelGrid& level) {
        struct TFirst {
            int Line = 0;
            int Column = 0;
        };
        std::array<std::optional<TFirst>, PaletteSize> first{};
        for (int row = 0; row < level.StoredHeight(); ++row) {
            for (int column = 0; column < level.ColumnCount(); ++column) {
                const TCell cell = level[column][row];
                if (!IsSingleInstanceTile(cell)) {
                    continue;
                }
                const TFirst here{FirstMapLine + row, column + 1};
                std::optional<TFirst>& seen = first[static_cast<std::size_t>(cell)];
                if (!seen) {
                    seen = here;
                    continue;
                }
                Warn(here.Line, here.Column,
                     "another " + std::string(Palette[cell].Text) + " (the first is at " +
                         Number(seen->Line) + ":" + Number(seen->Column) +
                         "): a level holds one, and placing it in the editor removes the others");
            }
        }
    }
};

}  // namespace

std::string_view SeverityName(TSeverity severity) {
    return severity == TSeverity::Error ? "error" : "warning";
}

std::vector<TFinding> CheckMap(std::string_view bytes) {
    TChecker checker(bytes);
    TMapFile map;
    try {
        map = ReadMapFile(bytes, std::string());
    } catch (const TMapFileError&) {
        checker.ReportRefusal();
        return checker.Findings;
    }
    const TLevelGrid level = LoadedLevel(map);
    checker.CheckHeader(map);
    checker.CheckSize(map);
    checker.CheckMapLines(map, level.ColumnCount());
    checker.CheckSingleInstanceTiles(level);
    std::stable_sort(checker.Findings.begin(), checker.Findings.end(),
                     [](const TFinding& a, const TFinding& b) {
                         return a.Line != b.Line ? a.Line < b.Line : a.Column < b.Column;
                     });
    return checker.Findings;
}

}  // namespace lodeforge
