/*
 * Compares a map file's bytes with the bytes a save would write and describes each kind of
 * difference once. Line ends are counted on the raw bytes, since splitting into lines loses them;
 * the other comparisons pair the split lines by position, header lines first and map lines after.
 * Length and cell differences are counted in one pass that notes only the first place, and their
 * messages are completed once the totals are known. The results come in a fixed order of kinds,
 * not sorted by line.
 */
#include "SaveDifferences.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "common/IntegerText.h"
#include "mapformat/MapCheck.h"
#include "mapformat/MapFile.h"

namespace lodeforge {

namespace {

// The caller puts the verb into both forms where it has to agree: 1 gives "1 map line is", 2 gives
// "2 map lines are".
std::string Counted(std::int64_t count, std::string_view one, std::string_view many) {
    return GroupedDigits(count) + " " + std::string(count == 1 ? one : many);
}

}  // namespace

std::vector<TSaveDifference> SaveDifferences(std::string_view bytes, std::string_view saved) {
    std::vector<TSaveDifference> differences;
    const std::size_t nul = bytes.find('\0');
    // Without a NUL the position is npos, and substr then takes all the bytes.
    const std::string_view read = bytes.substr(0, nul);

    // Line ends: the editor writes CR LF after every line.
    std::int64_t lf = 0;
    std::int64_t cr = 0;
    int line = 1;
    int firstOther = 0;
    for (std::size_t i = 0; i < read.size(); ++i) {
        if (read[i] != '\r' && read[i] != '\n') {
            continue;
        }
        // A CR LF pair is the expected end: the LF is skipped so that the pair counts as one line
        // and as no difference. For "a\n", "b\r\n", "c\r" in a row, lf and cr both become 1,
        // firstOther is 1 and line ends at 4.
        if (read[i] == '\r' && i + 1 < read.size() && read[i + 1] == '\n') {
            ++i;
        } else {
            ++(read[i] == '\n' ? lf : cr);
            firstOther = firstOther == 0 ? line : firstOther;
        }
        ++line;
    }
    // When a NUL cuts the text short, the missing end is not reported here, because the bytes from
    // the NUL on get an entry of their own.
    const bool endless = nul == std::string_view::npos && !read.empty() && read.back() != '\r' &&
                         read.back() != '\n';
    if (lf + cr > 0 || endless) {
        std::string message;
        if (lf > 0) {
            message = Counted(lf, "line ends", "lines end") + " in LF";
        }
        if (cr > 0) {
            message += (message.empty() ? "" : ", ") + Counted(cr, "line ends", "lines end") +
                       " in CR alone";
        }
        if (endless) {
            message += (message.empty() ? "" : ", and ") + std::string("the last line has no end");
        }
        // If only the last end is missing, firstOther is still 0 and `line` is the number of that
        // last line.
        differences.push_back({"line-ends", firstOther == 0 ? line : firstOther, 0,
                               message + ": the editor writes CR LF after every line"});
    }

    const std::vector<std::string_view> in = SplitMapLines(bytes);
    const std::vector<std::string_view> out = SplitMapLines(saved);
    // Stops at the shorter of the two, so a file with a cut-off header is compared as far as it
    // goes.
    for (std::size_t i = 0; i < HeaderLineCount && i < in.size() && i < out.size(); ++i) {
        if (in[i] != out[i]) {
            differences.push_back(
                {"header", static_cast<int>(i) + 1, 0,
                 QuotedFileText(in[i]) + " is saved as " + QuotedFileText(out[i])});
        }
    }

    // The map lines: each as long as the width, each character as the cell it stands for.
    const std::size_t inRows = in.size() > HeaderLineCount ? in.size() - HeaderLineCount : 0;
    const std::size_t outRows = out.size() > HeaderLineCount ? out.size() - HeaderLineCount : 0;
    // The first saved map line gives the width that the file's lines are measured against.
    const std::size_t width = outRows > 0 ? out[HeaderLineCount].size() : 0;
    std::int64_t otherLength = 0;
    TSaveDifference length{"length", 0, 0, {}};
    std::int64_t otherCells = 0;
    TSaveDifference cells{"cells", 0, 0, {}};
    for (std::size_t row = 0; row < std::min(inRows, outRows); ++row) {
        const std::string_view from = in[HeaderLineCount + row];
        const std::string_view to = out[HeaderLineCount + row];
        const int fileLine = static_cast<int>(HeaderLineCount + row) + 1;
        // The count rises only for a line of another length, and being 0 before that marks the
        // first one. Its message holds just that line's length until the totals are known.
        if (from.size() != width && otherLength++ == 0) {
            length.Line = fileLine;
            length.Message =
                Counted(static_cast<std::int64_t>(from.size()), "character", "characters");
        }
        // Only columns present in both lines are compared; what was padded or cut is already
        // covered by the length entry.
        const std::size_t common = std::min(from.size(), to.size());
        for (std::size_t column = 0; column < common; ++column) {
            if (from[column] != to[column] && otherCells++ == 0) {
                cells.Line = fileLine;
                cells.Column = static_cast<int>(column) + 1;
                cells.Message = QuotedFileText(from.substr(column, 1)) + " as " +
                                QuotedFileText(to.substr(column, 1));
            }
        }
    }
    if (otherLength > 0) {
        length.Message = Counted(otherLength, "map line is", "map lines are") + " not " +
                         GroupedDigits(static_cast<std::int64_t>(width)) +
                         " characters long (the first has " + length.Message +
                         "): the editor pads them with spaces or cuts them to the width";
        differences.push_back(length);
    }
    if (otherCells > 0) {
        cells.Message = Counted(otherCells, "character is", "characters are") +
                        " saved as others (the first, " + cells.Message + ")";
        differences.push_back(cells);
    }
    // The first dropped line comes right after the header and the saved rows, hence the + 1 for a
    // 1-based number.
    if (inRows > outRows) {
        differences.push_back(
            {"rows", static_cast<int>(HeaderLineCount + outRows) + 1, 0,
             Counted(static_cast<std::int64_t>(inRows - outRows), "map line", "map lines") +
                 " past the height of " + GroupedDigits(static_cast<std::int64_t>(outRows)) +
                 " rows " + (inRows - outRows == 1 ? "is" : "are") + " dropped"});
    } else if (inRows < outRows) {
        // Added rows have no line in the file to point at, so Line stays 0.
        differences.push_back({"rows", 0, 0,
                               Counted(static_cast<std::int64_t>(outRows - inRows), "empty row is",
                                       "empty rows are") +
                                   " added, to the height of " +
                                   GroupedDigits(static_cast<std::int64_t>(outRows)) + " rows"});
    }
    if (nul != std::string_view::npos) {
        const std::string_view before = bytes.substr(0, nul);
        // The column is counted from the last line end before the NUL. For "ab\r\ncd" that end is
        // at index 3 of 6 bytes, leaving 2 characters, so the NUL stands in column 3. Directly
        // after a line end, or at the very start, it is in column 1 of a line not yet begun.
        const std::size_t lastEnd = before.find_last_of("\r\n");
        const bool lineStart = before.empty() || lastEnd == before.size() - 1;
        const int nulLine = static_cast<int>(in.size()) + (lineStart ? 1 : 0);
        const int nulColumn = lineStart ? 1
                                        : static_cast<int>(lastEnd == std::string_view::npos
                                                               ? before.size()
                                                               : before.size() - lastEnd - 1) +
                                              1;
        differences.push_back(
            {"trailing", nulLine, nulColumn,
             Counted(static_cast<std::int64_t>(bytes.size() - nul), "byte", "bytes") +
                 " from a NUL on are not read by the editor, so not saved"});
    }
    return differences;
}

}  // namespace lodeforge
