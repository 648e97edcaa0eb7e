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

}  // namespace lodeforge
