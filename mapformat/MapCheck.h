#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lodeforge {

enum class TSeverity {
    Error,    // the editor refuses to open the file
    Warning,  // the editor opens it, but shows or saves something other than what is written
};

// One thing in a map file that the editor would not take as written.
struct TFinding {
    int Line = 0;    // 1-based line of the file
    int Column = 0;  // 1-based; 0 when the finding concerns the whole line
    TSeverity Severity = TSeverity::Warning;
    std::string Message;

    friend bool operator==(const TFinding&, const TFinding&) = default;
};

// "error" or "warning".
std::string_view SeverityName(TSeverity severity);

// Reads a map file's bytes as the editor's Open would and lists, by line and column, what it
// would refuse, ignore, clamp or change: a file of fewer than five lines or a level too large
// (then nothing else is checked), unreadable or out-of-range header numbers, a water line that
// names no water type, a width or height outside the fields' range, map lines of another
// length than the first, characters that stand for no tile, and each extra copy of a tile a
// level holds only once.
std::vector<TFinding> CheckMap(std::string_view bytes);

// How many warnings of each kind a check found, for telling it in one line.
struct TCheckTally {
    int NoTile = 0;       // characters that stand for no tile
    int OtherLength = 0;  // map lines of another length than the first
    int Header = 0;       // header numbers and a water line not taken as written
    int Size = 0;         // a width or height outside the fields' range
    int ExtraCopies = 0;  // copies of a tile a level holds once, after the first
    friend bool operator==(const TCheckTally&, const TCheckTally&) = default;
};

// CheckMap, counting its warnings by kind into `tally`.
std::vector<TFinding> CheckMap(std::string_view bytes, TCheckTally& tally);

// The tally alone, by the same rules, without the findings' messages.
TCheckTally TallyMap(std::string_view bytes);

// What the tally counts, in one line: "575 characters are no tile and open as empty cells, 3
// map lines are of another length than the first". Empty when it counts nothing.
std::string CheckSummary(const TCheckTally& tally);

}  // namespace lodeforge
