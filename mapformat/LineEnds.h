#pragma once

#include <vector>

namespace lodeforge {

// Finding where a map file's lines end means looking at every byte for a CR, an LF or a NUL.
// These are the paths this processor can look at many bytes at once; Plain looks at one at a
// time and runs everywhere, and every path finds the same byte.
enum class TLineEndPath {
    Plain,
    Sse2,  // 64 bytes a step in four 16-byte registers
    Avx2,  // 128 bytes a step in four 32-byte registers
};

// The paths this processor runs (Plain alone where the plain ways are asked for, SpeedPaths.h),
// Plain first and the one the reader uses last.
std::vector<TLineEndPath> LineEndPaths();

// The path the reader uses.
TLineEndPath FastestLineEndPath();

// The first CR, LF or NUL from `from` on and before `end`, or `end` when there is none.
const char* FindLineEnd(TLineEndPath speedPath, const char* from, const char* end);

}  // namespace lodeforge
