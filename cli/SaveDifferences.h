#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lodeforge {

// One way in which a map file differs from what the editor's Save writes after opening it.
struct TSaveDifference {
    std::string Kind;  // "line-ends", "header", "length", "cells", "rows" or "trailing"
    int Line = 0;      // 1-based line of the file where it is first seen; 0 for the whole file
    int Column = 0;    // 1-based; 0 for a whole line
    std::string Message;
};

// What differs between a map file's bytes and `saved`, the bytes Save writes after opening it:
// line ends other than CR LF, header lines saved otherwise, map lines padded or cut to the
// width, characters saved as others, rows added or dropped, and bytes after a NUL, which the
// editor never reads. Each kind once, with the count of its places and the first of them.
std::vector<TSaveDifference> SaveDifferences(std::string_view bytes, std::string_view saved);

}  // namespace lodeforge
