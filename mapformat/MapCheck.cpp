/*
 * Checks the bytes of one map file and reports what the editor would refuse, ignore or clamp in
 * it, each finding with its line, column, severity and message. CheckMapFile runs the steps:
 * conflict markers and a NUL are sought in the raw bytes, then ReadMapFile parses them, and a
 * refusal ends the check with what was found so far. Otherwise the header, the size and the map
 * lines follow, with InOrder called just before the map lines. The findings all pass through
 * TChecker::Add, which counts them, picks the headline and sends them on to the sink. The
 * functions after the checker turn severities and rules into names and back, and build the summary
 * and quoted text.
 */
#include "mapformat/MapCheck.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <tuple>

#include "common/IntegerText.h"
#include "document/Palette.h"
#include "mapformat/MapFile.h"
#include "mapformat/TileCodes.h"

namespace lodeforge {

namespace {

// The lines' numbers as findings give them (MapFile.h's layout).
constexpr int TitleLine = LineNumber(THeaderLine::Title);
constexpr int TerrainLine = LineNumber(THeaderLine::Terrain);
constexpr int BackgroundLine = LineNumber(THeaderLine::Background);
constexpr int WaterLine = LineNumber(THeaderLine::Water);
// Line numbers count from 1, so the text of line n is Lines[n - 1] throughout the checker.
constexpr int FirstMapLine = FirstMapLineNumber;

std::string Number(long long value) {
    return std::to_string(value);
}

// What a group of findings not kept is called in the line that counts them.
std::string GroupWhat(TRule rule, int detail) {
    // The detail matters for ExtraSingleInstance alone, where it is a palette position, so copies
    // of two different tiles form two groups. The other rules pass -1, which must not be used as
    // an index into Palette.
    switch (rule) {
        case TRule::TooFewLines:
            return "too few lines";
        case TRule::LevelTooLarge:
            return "level too large";
        case TRule::NulCharacter:
            return "NUL character";
        case TRule::TerrainUnreadable:
            return "unreadable terrain number";
        case TRule::TerrainUnknown:
            return "terrain naming no terrain";
        case TRule::BackgroundUnreadable:
            return "unreadable background number";
        case TRule::BackgroundUnknown:
            return "background naming no background";
        case TRule::WaterUnknown:
            return "water line naming no water type";
        case TRule::WidthOutsideFields:
            return "width outside the fields";
        case TRule::HeightOutsideFields:
            return "height outside the fields";
        case TRule::LineShorter:
            return "map line shorter than the first";
        case TRule::LineLonger:
            return "map line longer than the first";
        case TRule::NoTileCharacter:
            return "character standing for no tile";
        case TRule::ExtraSingleInstance:
            return "another " + std::string(Palette[static_cast<std::size_t>(detail)].Text);
        case TRule::ConflictMarkers:
            return "git conflict markers";
    }
    // Reached only by a value that is none of the enumerators; the switch has no default label, so
    // a compiler can warn when a new rule is not given a name here.
    return "finding";
}

// "1 character", "2 characters".
std::string Counted(long long count, std::string_view one, std::string_view many) {
    return Number(count) + " " + std::string(count == 1 ? one : many);
}

// Goes through the findings of one file, whose lines it holds as the editor splits them, in the
// order of their lines and columns: the first `kept` are handed to the sink as they are found,
// the others only counted by kind, so memory does not grow with the findings and a message is
// built only for a finding that is handed on. The few findings of the header, the size and a
// NUL are found first and held until the map lines reach them; the map lines' findings are
// found in order, row by row.
class TChecker {
  public:
    // Only the lines a finding quotes are kept, the header and the first map line, and the
    // rest are counted: a file of empty lines would need 16 bytes a line for their views.
    TChecker(std::string_view bytes, std::size_t kept, const TRuleSeverities& severities,
             const std::function<void(const TFinding&)>& sink)
        : Lines(SplitMapLines(bytes, FirstMapLine)),
          LineCount(CountMapLines(bytes)),
          FKept(kept),
          FSeverities(severities),
          FSink(sink) {}

    // Views into the bytes given to the constructor, which must therefore outlive the checker.
    // They reach no further than the first map line; the later rows come from the parsed map in
    // CheckMapLines.
    const std::vector<std::string_view> Lines;
    const std::size_t LineCount;

    // Takes in one finding. The message comes as a callable because it may be run twice, once for
    // the headline and once for the finding handed on, or not at all when the finding is merely
    // counted. It must therefore give the same text each time and not move anything out of what it
    // captures.
    template <typename TMessage>
    void Add(int line, int column, TRule rule, int detail, TMessage&& message) {
        // A rule without a severity is switched off: its finding leaves no trace, neither in the
        // counts nor in the headline nor in the groups not kept.
        const std::optional<TSeverity> level = FSeverities.Of(rule);
        if (!level) {
            return;
        }
        const TSeverity severity = *level;
        ++CountOf(severity);
        // The sequence number settles ties: of two findings at the same line and column, the one
        // added first comes first.
        const TKey key{line, column, FSequence++};
        const int rank = rule == TRule::NulCharacter ? 0 : 1 + static_cast<int>(severity);
        // Compared each time, not just taken from the first finding, because the findings before
        // InOrder arrive in no order. It does not look at `kept`, so there is a headline even when
        // no finding is handed on.
        if (!FCheck.Headline || std::tie(rank, key) < std::tie(FHeadlineRank, FHeadlineKey)) {
            FCheck.Headline = TFinding{line, column, severity, message(), rule};
            FHeadlineRank = rank;
            FHeadlineKey = key;
        }
        // A held finding has its message built at once, as its place among the others, and so
        // whether it will be kept, is not known yet. These findings are few, so this costs little.
        if (!FInOrder) {
            FHeld.push_back({key, detail, {line, column, severity, message(), rule}});
            return;
        }
        // Held findings that belong before this one must take their turn first, or they would
        // reach the sink late and the limit of `kept` would fall on the wrong findings.
        PassHeldBefore(key);
        Pass(rule, detail, [&] { return TFinding{line, column, severity, message(), rule}; });
    }
    // Adds a finding that has no palette position to be grouped by. The name does not fix the
    // severity, which still comes from the rule in Add.
    template <typename TMessage>
    void Warn(int line, int column, TRule rule, TMessage&& message) {
        Add(line, column, rule, -1, std::forward<TMessage>(message));
    }

    // The findings from here on come in order of their lines and columns.
    void InOrder() {
        // No two keys are equal, since each has its own sequence number, so a plain sort gives one
        // fixed order.
        std::sort(FHeld.begin(), FHeld.end(),
                  [](const THeld& a, const THeld& b) { return a.Key < b.Key; });
        FInOrder = true;
    }

    // Hands on what is still held and gives the finished check. To be called once, as the last
    // step: the check is moved out of the checker.
    TMapCheck Result() {
        // A refused file comes here without having reached InOrder, so its findings are still
        // unsorted.
        if (!FInOrder) {
            InOrder();
        }
        // This key lies past the lines findings are given for, so all held findings that remain
        // are passed, among them one placed after the last map finding.
        PassHeldBefore(TKey{std::numeric_limits<int>::max(), 0, 0});
        for (const TGroup& group : FGroups) {
            // The same index as in CountNotKept: a row of PaletteSize + 1 places for each rule,
            // where place 0 is for a detail of -1 and place p + 1 for palette position p. The two
            // must be changed together.
            const std::size_t at = static_cast<std::size_t>(group.Rule) * (PaletteSize + 1) +
                                   static_cast<std::size_t>(group.Detail + 1);
            FCheck.NotKept.push_back(
                {group.Rule, GroupWhat(group.Rule, group.Detail), FNotKept[at]});
        }
        // Largest groups first. The sort is stable, so groups of equal count stay in the order in
        // which they were first counted.
        std::stable_sort(
            FCheck.NotKept.begin(), FCheck.NotKept.end(),
            [](const TFindingGroup& a, const TFindingGroup& b) { return a.Count > b.Count; });
        return std::move(FCheck);
    }

    // A NUL ends the reading: where it is, and what the editor then never reads.
    void CheckNul(std::string_view bytes) {
        const void* found = std::memchr(bytes.data(), '\0', bytes.size());
        if (found == nullptr) {
            return;
        }
        const auto at = static_cast<std::size_t>(static_cast<const char*>(found) - bytes.data());
        const std::string_view before = bytes.substr(0, at);
        // The lines before it as the reader splits them; a NUL right after a line end begins a
        // line of its own.
        const bool lineStart = before.empty() || before.back() == '\r' || before.back() == '\n';
        // LineCount stops at the line that the NUL cuts off. A NUL just after a line end has no
        // such line before it, hence the one added.
        const int line = static_cast<int>(LineCount) + (lineStart ? 1 : 0);
        const std::size_t lastEnd = before.find_last_of("\r\n");
        // The length of what stands before the NUL on its own line. With "ab\ncd" before it, the
        // last line end is at 2 and 5 - 2 - 1 = 2 characters remain, so the NUL is at column 3.
        const std::size_t lastLength =
            lastEnd == std::string_view::npos ? before.size() : before.size() - lastEnd - 1;
        const int column = lineStart ? 1 : static_cast<int>(lastLength) + 1;
        // The rest of the file, with its line ends counted as the reader would have, and the
        // tiles its map lines hold.
        std::array<long long, PaletteSize> tiles{};
        long long laterLines = 0;
        // Counting starts on the NUL's own line, so the tiles that follow it on a map line are
        // among those reported as unread.
        int current = line;
        const std::string_view rest = bytes.substr(at + 1);
        for (std::size_t i = 0; i < rest.size(); ++i) {
            const char c = rest[i];
            if (c == '\r' || c == '\n') {
                // CR LF is one line end, so its LF is stepped over here and not counted as a
                // second one.
                if (c == '\r' && i + 1 < rest.size() && rest[i + 1] == '\n') {
                    ++i;
                }
                // A line end begins a new line only when something follows it. The rest
                // "ab\r\ncd\n" gives one later line, "cd", and the last "\n" adds none.
                if (i + 1 < rest.size()) {
                    ++laterLines;
                    ++current;
                }
                continue;
            }
            const TCell cell = PositionOfMapChar(c);
            // Characters of header lines can look like tiles, so nothing is counted until the
            // first map line is reached.
            if (current >= FirstMapLine && !IsEmptyCell(cell)) {
                ++tiles[TileIndex(cell)];
            }
        }
        Warn(line, column, TRule::NulCharacter, [&] {
            std::string message =
                "a NUL character ends the reading here: the editor reads nothing after it, "
                "neither the rest of this line nor the " +
                Counted(laterLines, "line", "lines") + " after it";
            // Pairs of negated count and palette position, so that an ascending sort puts the
            // commonest tile first and, among equal counts, the one earlier in the palette. Counts
            // of 12 at position 2 and 3 at position 7 become (-12, 2) and (-3, 7).
            std::vector<std::pair<long long, int>> held;
            for (int position = 0; position < PaletteSize; ++position) {
                if (tiles[static_cast<std::size_t>(position)] > 0) {
                    held.emplace_back(-tiles[static_cast<std::size_t>(position)], position);
                }
            }
            std::sort(held.begin(), held.end());
            if (held.empty()) {
                return message + ", which hold no tile";
            }
            message += ", which hold ";
            constexpr std::size_t Named = 5;
            for (std::size_t i = 0; i < std::min(held.size(), Named); ++i) {
                message += (i == 0 ? "" : ", ") + GroupedDigits(-held[i].first) + " " +
                           std::string(Palette[static_cast<std::size_t>(held[i].second)].Text);
            }
            // Keeps the message short: with 7 kinds of tile lost, the five commonest are named and
            // the rest become "and 2 other kinds of tile".
            if (held.size() > Named) {
                message += " and " +
                           Counted(static_cast<long long>(held.size() - Named), "other kind",
                                   "other kinds") +
                           " of tile";
            }
            return message;
        });
    }

    // The editor refuses the file (the reader's error says why): too few lines, or a level past
    // its limits.
    void ReportRefusal(TMapFault fault) {
        const long long count = static_cast<long long>(LineCount);
        if (fault == TMapFault::TooFewLines) {
            // The finding sits on the last line there is, or on the title line when the file is
            // empty and has no line at all.
            Add(std::max<int>(static_cast<int>(count), TitleLine), 0, TRule::TooFewLines, -1, [&] {
                return "the file has " + Counted(count, "line", "lines") +
                       ", but a map needs four header lines and at least one map line: the "
                       "editor refuses it";
            });
            return;
        }
        // The first map line's length gives the columns, and the lines from it on give the rows.
        // This reads Lines[FirstMapLine - 1], so it relies on a fault other than TooFewLines
        // meaning that such a line exists.
        Add(FirstMapLine, 0, TRule::LevelTooLarge, -1, [&] {
            return "the level of " +
                   Number(static_cast<long long>(Lines[FirstMapLine - 1].size())) + " by " +
                   Number(count - (FirstMapLine - 1)) +
                   " cells is too large: the editor takes at most " + Number(MaxStoredExtent) +
                   " columns, " + Number(MaxStoredExtent) + " rows and " + Number(MaxStoredCells) +
                   " cells, and refuses it";
        });
    }

    // A terrain or background line. The number is what follows the first space.
    void CheckChooserNumber(int line, std::string_view text, std::optional<std::int32_t> number,
                            std::string_view what, int count, TRule unreadable, TRule unknown) {
        // Finds the column where the number begins: in "terrain 9" the space is at 7, so the
        // number starts at 8 and the finding is at column 9. A line without a space is quoted
        // whole, from column 1.
        const std::size_t space = text.find(' ');
        const std::size_t start = space == std::string_view::npos ? 0 : space + 1;
        const int column = static_cast<int>(start) + 1;
        if (!number) {
            Warn(line, column, unreadable, [&] {
                return std::string(what) + " number " + QuotedFileText(text.substr(start)) +
                       " is unreadable: the editor ignores it";
            });
        } else if (ChooserPosition(*number, count) < 0) {
            Warn(line, column, unknown, [&] {
                // The range is worded apart for a chooser of one entry, where "1 to 1" would read
                // oddly.
                const std::string range = count == 1 ? "only 1" : "1 to " + Number(count);
                return std::string(what) + " " + Number(*number) + " names no " +
                       std::string(what) + " (" + range + "): the editor chooses none and saves " +
                       std::string(what) + " 0";
            });
        }
    }

    // The numbers were parsed by the reader; the raw lines are passed along with them so that a
    // finding can quote the text and point at its column.
    void CheckHeader(const TMapFile& map) {
        CheckChooserNumber(TerrainLine, Lines[TerrainLine - 1], map.TerrainNumber, "terrain",
                           TerrainTypeCount, TRule::TerrainUnreadable, TRule::TerrainUnknown);
        CheckChooserNumber(BackgroundLine, Lines[BackgroundLine - 1], map.BackgroundNumber,
                           "background", BackgroundTypeCount, TRule::BackgroundUnreadable,
                           TRule::BackgroundUnknown);
        if (!ReadWaterType(map.WaterLine)) {
            // Column 0 means the finding is about the line as a whole, and FindingsSummary then
            // leaves the column out.
            Warn(WaterLine, 0, TRule::WaterUnknown, [&] {
                return "water line " + QuotedFileText(map.WaterLine) +
                       " is not \"water clear\", \"water murky\" or \"water dark\": the editor "
                       "keeps its water type";
            });
        }
    }

    // Compares the level's size with what the size fields can hold. It may place findings far down
    // the map, so it has to run before InOrder.
    void CheckSize(const TMapFile& map) {
        // FieldValue brings a size into the fields' range, so a size it changes is one that lay
        // outside.
        const auto outside = [](int value) { return FieldValue(value) != value; };
        if (outside(map.Width)) {
            const bool wide = map.Width > MaxLevelSide;
            // A level too wide is reported at the first column that is not saved: with a limit of
            // 1000, a width of 1200 gives column 1001. A level too narrow has no such column, so
            // the finding is for the whole line.
            Warn(FirstMapLine, wide ? MaxLevelSide + 1 : 0, TRule::WidthOutsideFields, [&] {
                return "the level is " + Counted(map.Width, "cell", "cells") + " wide, outside " +
                       Number(MinLevelSide) + " to " + Number(MaxLevelSide) +
                       ": the editor clamps the width to " + Number(FieldValue(map.Width)) +
                       (wide ? " and saves only the columns before this one" : "");
            });
        }
        if (outside(map.Height)) {
            const bool tall = map.Height > MaxLevelSide;
            // A level too tall is reported at the first row that is not saved, MaxLevelSide rows
            // below the first map line. One too low is reported at its last row: 12 rows put it 11
            // lines below the first.
            Warn(tall ? FirstMapLine + MaxLevelSide : FirstMapLine + map.Height - 1, 0,
                 TRule::HeightOutsideFields, [&] {
                     return "the level is " + Counted(map.Height, "row", "rows") +
                            " high, outside " + Number(MinLevelSide) + " to " +
                            Number(MaxLevelSide) + ": the editor clamps the height to " +
                            Number(FieldValue(map.Height)) +
                            (tall ? " and saves only the rows before this line" : "");
                 });
        }
    }

    // Line lengths against the first map line, characters that stand for no tile among those
    // the editor reads (up to its column count), and each copy of a single-instance tile after
    // the first in reading order, row by row: the findings of a row in the order of their
    // columns, so that they come in order.
    void CheckMapLines(const TMapFile& map) {
        // Worked out at compile time, with a place for all 256 byte values, so that the loop over
        // the cells makes one lookup per tile and needs no range check.
        static constexpr std::array<bool, 256> Single = [] {
            std::array<bool, 256> table{};
            for (const int tile : SingleInstanceTiles) {
                table[static_cast<std::size_t>(tile)] = true;
            }
            return table;
        }();
        // The level's columns: the first line's length, grown to the width field's minimum.
        const int levelColumns = std::max(map.Width, FieldValue(map.Width));
        // Where each single-instance tile's first copy is, line and column.
        std::array<std::optional<std::pair<int, int>>, PaletteSize> first{};
        for (std::size_t row = 0; row < map.MapLines.size(); ++row) {
            const std::string_view text = map.MapLines[row];
            const int line = FirstMapLine + static_cast<int>(row);
            const int length = static_cast<int>(text.size());
            // Set until the finding about the line's length has been added. That finding belongs
            // at column Width + 1, which may lie among the columns read, so it has to wait for its
            // place.
            bool longerToCome = length > map.Width;
            const auto longer = [&] {
                longerToCome = false;
                Warn(line, map.Width + 1, TRule::LineLonger, [&] {
                    std::string message = "map line is " +
                                          Counted(length, "character", "characters") +
                                          ", longer than the first (" + Number(map.Width) + ")";
                    if (length > levelColumns) {
                        message += ": the editor ignores it from column " +
                                   Number(levelColumns + 1) + " on";
                    }
                    return message;
                });
            };
            const int read = std::min(length, levelColumns);
            for (int column = 0; column < read; ++column) {
                // Happens only in a level narrower than the field's minimum. With a width of 12
                // and a line of 25, the length finding comes at column 13, ahead of anything found
                // in that character, and its message says the line is ignored from column 21 on.
                if (longerToCome && column == map.Width) {
                    longer();
                }
                const char c = text[static_cast<std::size_t>(column)];
                const TCell cell = PositionOfMapChar(c);
                if (IsEmptyCell(cell)) {
                    // A space is the ordinary way to write an empty cell; another character that
                    // gives an empty cell is lost when the map is read.
                    if (c != ' ') {
                        Warn(line, column + 1, TRule::NoTileCharacter, [&] {
                            return QuotedFileText(std::string_view(&c, 1)) +
                                   " stands for no tile: the editor leaves the cell empty";
                        });
                    }
                    continue;
                }
                if (!Single[static_cast<std::uint8_t>(cell)]) {
                    continue;
                }
                std::optional<std::pair<int, int>>& seen = first[TileIndex(cell)];
                // Just the first copy is remembered, so the third and later copies point back to
                // it too, not to the copy before them.
                if (!seen) {
                    seen = std::pair(line, column + 1);
                    continue;
                }
                Add(line, column + 1, TRule::ExtraSingleInstance, cell, [&] {
                    return "another " + std::string(Palette[TileIndex(cell)].Text) +
                           " (the first is at " + Number(seen->first) + ":" + Number(seen->second) +
                           "): a level holds one, and placing it in the editor removes the "
                           "others";
                });
            }
            // The line is longer but the loop ended before column Width + 1, as in a level of 30
            // columns with a line of 35. The finding is then the last of its row.
            if (longerToCome) {
                longer();
            }
            // Reported at the first missing column: a line of 8 in a level of 12 gives column 9.
            // It comes after the row's other findings, which lie in the characters the line does
            // have.
            if (length < map.Width) {
                Warn(line, length + 1, TRule::LineShorter, [&] {
                    return "map line is " + Counted(length, "character", "characters") +
                           ", shorter than the first (" + Number(map.Width) +
                           "): the editor leaves the rest of the row empty";
                });
            }
        }
    }

  private:
    // The order of the fields is the order of comparison: line, then column, then sequence. A
    // finding for a whole line has column 0 and so comes before those inside the line.
    struct TKey {
        int Line;
        int Column;
        std::uint64_t Sequence;
        friend auto operator<=>(const TKey&, const TKey&) = default;
    };
    struct THeld {
        TKey Key;
        int Detail;
        TFinding Finding;
    };
    struct TGroup {
        TRule Rule;
        int Detail;
    };

    // A finding in its turn: handed to the sink while fewer than `kept` have been, else counted.
    template <typename TMake>
    void Pass(TRule rule, int detail, TMake&& make) {
        // The finding is made inside this branch alone, so one past the limit costs no message.
        // With `kept` at 0 nothing is handed on and all are counted.
        if (FPassed < FKept) {
            ++FPassed;
            FSink(make());
        } else {
            CountNotKept(rule, detail);
        }
    }

    // The held findings that come before `key`, in their turn.
    void PassHeldBefore(const TKey& key) {
        // FNextHeld moves forward only, so a held finding is passed once. FHeld must be sorted by
        // now, as the loop stops at the first key that is not before `key`.
        for (; FNextHeld < FHeld.size() && FHeld[FNextHeld].Key < key; ++FNextHeld) {
            THeld& held = FHeld[FNextHeld];
            // The finding may be moved from, as it is not looked at again; the headline has a
            // finding of its own, built in Add.
            Pass(held.Finding.Rule, held.Detail, [&] { return std::move(held.Finding); });
        }
    }

    // Counted in a table of every rule and detail (a palette position or none), as this runs
    // once a finding; the groups keep the order in which they were first counted.
    void CountNotKept(TRule rule, int detail, std::int64_t count = 1) {
        const std::size_t at = static_cast<std::size_t>(rule) * (PaletteSize + 1) +
                               static_cast<std::size_t>(detail + 1);
        // A count of zero marks the first of its kind, which is when the group is listed. `count`
        // must be above zero, or the same group would be listed again the next time.
        if (FNotKept[at] == 0) {
            FGroups.push_back({rule, detail});
        }
        FNotKept[at] += count;
    }

    std::int64_t& CountOf(TSeverity severity) {
        return severity == TSeverity::Error     ? FCheck.Errors
               : severity == TSeverity::Warning ? FCheck.Warnings
                                                : FCheck.Infos;
    }

    std::size_t FKept;
    // References to the caller's objects, as is the sink below: both must live as long as the
    // checker.
    const TRuleSeverities& FSeverities;
    const std::function<void(const TFinding&)>& FSink;
    std::size_t FPassed = 0;
    bool FInOrder = false;
    std::vector<THeld> FHeld;  // the findings found before the map lines, in order once sorted
    std::size_t FNextHeld = 0;
    std::vector<TGroup> FGroups;
    std::array<std::int64_t, RuleIds.size() * (PaletteSize + 1)> FNotKept{};
    std::uint64_t FSequence = 0;
    TMapCheck FCheck;
    int FHeadlineRank = 0;
    TKey FHeadlineKey{};
};

}  // namespace

std::string_view SeverityName(TSeverity severity) {
    switch (severity) {
        case TSeverity::Error:
            return "error";
        case TSeverity::Warning:
            return "warning";
        case TSeverity::Info:
            return "info";
    }
    return "warning";
}

std::vector<int> ConflictMarkerLines(std::string_view bytes) {
    std::vector<int> blocks;
    // Seven of the character, then either nothing or, unless `alone`, a space and a label. When
    // the line holds nothing else the search gives npos, which also passes as 7 or more. Eight in
    // a row do not match, as the character after the seventh must be a space.
    const auto marker = [](std::string_view line, char c, bool alone) {
        return line.size() >= 7 && line.find_first_not_of(c) >= 7 &&
               (line.size() == 7 || (!alone && line[7] == ' '));
    };
    int stage = 0;  // 1: after "<<<<<<<", 2: after "=======" too
    int start = 0;
    int number = 0;
    for (std::size_t at = 0; at < bytes.size();) {
        std::size_t end = bytes.find_first_of("\r\n", at);
        end = end == std::string_view::npos ? bytes.size() : end;
        const std::string_view line = bytes.substr(at, end - at);
        ++number;
        // An opening marker starts afresh at any stage, so an earlier one that was never finished
        // is dropped in favour of this line.
        if (marker(line, '<', false)) {
            stage = 1;
            start = number;
        } else if (stage == 1 && marker(line, '=', true)) {
            stage = 2;
        } else if (stage == 2 && marker(line, '>', false)) {
            blocks.push_back(start);
            stage = 0;
        }
        // Steps over the line end, two bytes for CR LF and one otherwise. On a last line without
        // an end this goes one past the size, which ends the loop.
        at = end + (end + 1 < bytes.size() && bytes[end] == '\r' && bytes[end + 1] == '\n' ? 2 : 1);
    }
    return blocks;
}

std::optional<TSeverity> SeverityOfName(std::string_view name) {
    // Asks SeverityName for each name, so the two directions cannot drift apart. The match is
    // exact, letter case included.
    for (const TSeverity severity : {TSeverity::Error, TSeverity::Warning, TSeverity::Info}) {
        if (SeverityName(severity) == name) {
            return severity;
        }
    }
    return std::nullopt;
}

std::optional<TRule> RuleOfId(std::string_view id) {
    const auto found = std::find(RuleIds.begin(), RuleIds.end(), id);
    if (found == RuleIds.end()) {
        return std::nullopt;
    }
    // An id's position in RuleIds is its rule's value, so the ids must stand in the order of the
    // enumerators.
    return static_cast<TRule>(found - RuleIds.begin());
}

// Errors are the two faults for which the editor refuses the file, and conflict markers; the
// remaining rules start as warnings, and none starts as Info.
TSeverity DefaultSeverity(TRule rule) {
    return rule == TRule::TooFewLines || rule == TRule::LevelTooLarge ||
                   rule == TRule::ConflictMarkers
               ? TSeverity::Error
               : TSeverity::Warning;
}

std::string_view RuleHelp(TRule rule) {
    // The limits and choices are written out in these texts, while the findings' messages take
    // most of theirs from the constants. A changed limit has to be changed here by hand.
    switch (rule) {
        case TRule::TooFewLines:
            return "The file has fewer than four header lines and one map line: the editor "
                   "refuses it.";
        case TRule::LevelTooLarge:
            return "The level is past the editor's 65535 columns, 65535 rows or 16777216 cells: "
                   "the editor refuses it.";
        case TRule::NulCharacter:
            return "A NUL byte ends the editor's reading: nothing after it is read.";
        case TRule::TerrainUnreadable:
            return "The terrain line's number is unreadable: the editor ignores it.";
        case TRule::TerrainUnknown:
            return "The terrain number names no terrain (1 to 4): the editor chooses none and "
                   "saves terrain 0.";
        case TRule::BackgroundUnreadable:
            return "The background line's number is unreadable: the editor ignores it.";
        case TRule::BackgroundUnknown:
            return "The background number names no background (only 1): the editor chooses none "
                   "and saves background 0.";
        case TRule::WaterUnknown:
            return "The water line is not \"water clear\", \"water murky\" or \"water dark\": "
                   "the editor keeps its water type.";
        case TRule::WidthOutsideFields:
            return "The level's width is outside 20 to 1000: the editor clamps it.";
        case TRule::HeightOutsideFields:
            return "The level's height is outside 20 to 1000: the editor clamps it.";
        case TRule::LineShorter:
            return "A map line is shorter than the first: the editor leaves the rest of its row "
                   "empty.";
        case TRule::LineLonger:
            return "A map line is longer than the first: the editor reads it only up to the "
                   "level's width.";
        case TRule::NoTileCharacter:
            return "A character stands for no tile: the editor leaves the cell empty.";
        case TRule::ExtraSingleInstance:
            return "A second Heart Crate, Gem Crate, Enemy 1 or Enemy 2: a level holds one, and "
                   "placing it in the editor removes the others.";
        case TRule::ConflictMarkers:
            return "git's conflict markers: a text merge left both sides' lines in the level; "
                   "merge it again by cell (lodeforge-map git-setup makes that git's merge).";
    }
    return "";
}

TRuleSeverities::TRuleSeverities() {
    // Gives each rule its default, so a rule is switched off only by a later change to these
    // settings.
    for (std::size_t i = 0; i < RuleCount; ++i) {
        FLevels[i] = DefaultSeverity(static_cast<TRule>(i));
    }
}

TMapCheck CheckMapFile(std::string_view bytes, std::size_t kept,
                       const std::function<void(const TFinding&)>& found,
                       const TRuleSeverities& severities) {
    TChecker checker(bytes, kept, severities, found);
    // Looked for before the file is read, like the NUL, so that a file the editor refuses still
    // has them reported. All the conflicts share one finding, at the first one's line, and its
    // message gives their number.
    if (const std::vector<int> markers = ConflictMarkerLines(bytes); !markers.empty()) {
        checker.Add(markers.front(), 0, TRule::ConflictMarkers, -1, [&] {
            return "git's conflict markers: a text merge left both sides' lines in the level (" +
                   Counted(static_cast<long long>(markers.size()), "conflict", "conflicts") +
                   "); merge it again by cell with lodeforge-map merge, which "
                   "lodeforge-map git-setup makes git's merge driver";
        });
    }
    checker.CheckNul(bytes);
    TMapFile map;
    try {
        map = ReadMapFile(bytes, std::string());
    } catch (const TMapFileError& error) {
        // Without a parsed map there is no header, size or row to check, so the refusal is added
        // to what the raw bytes gave and the check ends. Exceptions of other types pass through to
        // the caller.
        checker.ReportRefusal(error.Kind());
        return checker.Result();
    }
    checker.CheckHeader(map);
    checker.CheckSize(map);
    // The findings up to here came in the order of the checks, not of the lines. From here on Add
    // hands them straight on, which holds only because CheckMapLines goes row by row and column by
    // column.
    checker.InOrder();
    checker.CheckMapLines(map);
    return checker.Result();
}

// The same check with the kept findings gathered in the result instead of handed to a sink, so
// memory grows with `kept`.
TMapCheck CheckMapFile(std::string_view bytes, std::size_t kept,
                       const TRuleSeverities& severities) {
    std::vector<TFinding> findings;
    TMapCheck check = CheckMapFile(
        bytes, kept, [&](const TFinding& finding) { findings.push_back(finding); }, severities);
    check.Findings = std::move(findings);
    return check;
}

std::vector<TFinding> CheckMap(std::string_view bytes) {
    return CheckMapFile(bytes).Findings;
}

std::string FindingsSummary(const TMapCheck& check) {
    if (!check.Headline) {
        return {};
    }
    const TFinding& headline = *check.Headline;
    std::string text = "Line " + Number(headline.Line);
    if (headline.Column > 0) {
        text += ", column " + Number(headline.Column);
    }
    text += ": " + headline.Message;
    // The headline itself is taken off the count: a count of 3 ends the text with "(and 2 other
    // findings)", and a count of 1 adds nothing.
    if (const std::int64_t others = check.Count() - 1; others > 0) {
        text += " (and " + GroupedDigits(others) +
                (others == 1 ? " other finding" : " other findings") + ")";
    }
    return text;
}

// Longest piece of a file's text quoted in a message.
constexpr std::size_t MaxQuoted = 40;

// Makes file text printable on one line: quotes and backslashes are escaped, and bytes outside
// printable ASCII become hex, so a tab gives \x09. The limit is on the bytes taken, not on the
// text made, which can be four times as long.
std::string QuotedFileText(std::string_view text) {
    std::string quoted = "\"";
    for (const char c : text.substr(0, MaxQuoted)) {
        // Where char is signed, a byte above 0x7F would be negative and print as a long hex
        // number; as unsigned it keeps to two digits.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (byte < 0x20 || byte > 0x7E) {
            // Room for the backslash, the x, two digits and the closing NUL.
            std::array<char, 5> hex{};
            std::snprintf(hex.data(), hex.size(), "\\x%02X", byte);
            quoted += hex.data();
        } else {
            quoted += c;
        }
    }
    // The dots stand outside the closing quote, so they cannot be taken for part of the file's
    // text.
    quoted += text.size() > MaxQuoted ? "\"..." : "\"";
    return quoted;
}

}  // namespace lodeforge
