#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lodeforge {

enum class TSeverity {
    Error,    // the editor refuses to open the file
    Warning,  // the editor opens it, but shows or saves something other than what is written
    Info,     // reported, but not a fault unless asked to fail on it (a studio's own choice)
};

// The kinds of finding, each with the id that tools match on (the JSON's "rule").
enum class TRule {
    TooFewLines,
    LevelTooLarge,
    NulCharacter,
    TerrainUnreadable,
    TerrainUnknown,
    BackgroundUnreadable,
    BackgroundUnknown,
    WaterUnknown,
    WidthOutsideFields,
    HeightOutsideFields,
    LineShorter,
    LineLonger,
    NoTileCharacter,
    ExtraSingleInstance,
    ConflictMarkers,
};

inline constexpr std::array<std::string_view, 15> RuleIds{
    "too-few-lines",        "level-too-large",       "nul-character",      "terrain-unreadable",
    "terrain-unknown",      "background-unreadable", "background-unknown", "water-unknown",
    "width-outside-fields", "height-outside-fields", "line-shorter",       "line-longer",
    "no-tile-character",    "extra-single-instance", "conflict-markers",
};

inline constexpr std::size_t RuleCount = RuleIds.size();

inline std::string_view RuleId(TRule rule) {
    return RuleIds[static_cast<std::size_t>(rule)];
}

// The rule of an id, or no value when no rule has it.
std::optional<TRule> RuleOfId(std::string_view id);

// What a finding of each rule means when nothing else is asked: an error for a file the editor
// refuses, a warning for the rest.
TSeverity DefaultSeverity(TRule rule);

// One line saying what the rule finds, for reports that describe their rules (SARIF's help).
std::string_view RuleHelp(TRule rule);

// The severity each rule's findings are reported at; no value turns the rule off, so its
// findings are neither kept nor counted. By default each rule's DefaultSeverity.
class TRuleSeverities {
  public:
    TRuleSeverities();
    std::optional<TSeverity> Of(TRule rule) const {
        return FLevels[static_cast<std::size_t>(rule)];
    }
    void Set(TRule rule, std::optional<TSeverity> severity) {
        FLevels[static_cast<std::size_t>(rule)] = severity;
    }

  private:
    std::array<std::optional<TSeverity>, RuleCount> FLevels;
};

// One thing in a map file that the editor would not take as written.
struct TFinding {
    int Line = 0;    // 1-based line of the file
    int Column = 0;  // 1-based; 0 when the finding concerns the whole line
    TSeverity Severity = TSeverity::Warning;
    std::string Message;
    TRule Rule = TRule::TooFewLines;

    friend bool operator==(const TFinding&, const TFinding&) = default;
};

// "error", "warning" or "info".
std::string_view SeverityName(TSeverity severity);
// The severity of a name SeverityName gives, or no value.
std::optional<TSeverity> SeverityOfName(std::string_view name);

// Findings of one kind that were counted but not kept ("another Heart Crate": 996,899).
struct TFindingGroup {
    TRule Rule = TRule::TooFewLines;
    std::string What;
    std::int64_t Count = 0;
};

// What a check found in one file: the first findings in the order of their lines and columns,
// up to the number asked for, and the count of all of them.
struct TMapCheck {
    std::vector<TFinding> Findings;
    std::int64_t Errors = 0;
    std::int64_t Warnings = 0;
    std::int64_t Infos = 0;
    std::vector<TFindingGroup> NotKept;  // the findings past those kept, by kind, most first
    // The finding that matters most, kept whatever the limit: a NUL, else the first error, else
    // the first finding. No value when there are none.
    std::optional<TFinding> Headline;

    std::int64_t Count() const { return Errors + Warnings + Infos; }
};

// Reads a map file's bytes as the editor's Open would and lists, by line and column, what it
// would refuse, ignore, clamp or change: a file of fewer than five lines or a level too large
// (then nothing else is checked but a NUL), a NUL byte, which ends the reading (with the lines
// it leaves unread and the tiles they hold), unreadable or out-of-range header numbers, a water
// line that names no water type, a width or height outside the fields' range, map lines of
// another length than the first, characters that stand for no tile, and each extra copy of a
// tile a level holds only once, and git's conflict markers (an error: the level is two levels
// and the markers in one). Keeps the first `kept` findings and counts the rest by kind, so
// memory does not grow with the findings. Each finding has the severity `severities` gives its
// rule; the findings of a rule turned off are left out.
TMapCheck CheckMapFile(std::string_view bytes,
                       std::size_t kept = std::numeric_limits<std::size_t>::max(),
                       const TRuleSeverities& severities = TRuleSeverities());

// The same, each of the first `kept` findings handed to `found` as soon as it is known, in the
// same order, instead of being kept (Findings stays empty): the memory the check takes does not
// grow with the findings it hands on, so a caller can print any number of them as they come.
TMapCheck CheckMapFile(std::string_view bytes, std::size_t kept,
                       const std::function<void(const TFinding&)>& found,
                       const TRuleSeverities& severities = TRuleSeverities());

// git's conflict markers that a text merge left in a map file: a line of seven "<" (alone or
// before a space), later a line of seven "=" alone, later one of seven ">". The first marker
// line of each such block, 1-based, in the order of the file.
std::vector<int> ConflictMarkerLines(std::string_view bytes);

// A piece of a file's text as messages quote it: in double quotes, with quotes, backslashes and
// bytes outside printable ASCII escaped, cut after 40 bytes with "...".
std::string QuotedFileText(std::string_view text);

// Every finding of CheckMapFile.
std::vector<TFinding> CheckMap(std::string_view bytes);

// The check in one line, for a status bar: the headline finding with its line and column, and
// how many others there are. Empty when there are no findings.
std::string FindingsSummary(const TMapCheck& check);

}  // namespace lodeforge
