#pragma once

#include <initializer_list>
#include <vector>

namespace lodeforge {

// The processor features the program's speed paths are written for. A speed path gives the same
// result as the plain way beside it, only sooner.
enum class TProcessorFeature {
    Sse2,
    Ssse3,
    Avx2,
    Avx512Vbmi,  // with AVX-512 F, BW and VL
};

// The environment variable that makes the whole program take the plain ways: set to anything
// but "" or "0", no speed path runs (so a machine with every feature tests the ways a machine
// without them takes).
inline constexpr const char* PlainWaysVariable = "LODEFORGE_PLAIN_WAYS";

// Whether a value of PlainWaysVariable asks for the plain ways (nullptr: not set).
bool AsksForPlainWays(const char* value);

// Whether the program takes the plain ways only, as the environment said at start.
bool PlainWaysOnly();

// Whether a speed path needing `feature` runs here: the processor has it (and the build has the
// path: x86 only) and the plain ways are not asked for. Asked once, then cheap.
bool SpeedPathRuns(TProcessorFeature feature);

// A way of doing something and the feature it needs.
template <typename TWay>
struct TSpeedPath {
    TWay Way;
    TProcessorFeature Needs;
};

// The ways that run here: `plain` first, then those of `paths` (slowest first) whose feature
// SpeedPathRuns. The last is the one to use.
template <typename TWay>
std::vector<TWay> WaysThatRun(TWay plain, std::initializer_list<TSpeedPath<TWay>> paths) {
    std::vector<TWay> ways{plain};
    for (const TSpeedPath<TWay>& path : paths) {
        if (SpeedPathRuns(path.Needs)) {
            ways.push_back(path.Way);
        }
    }
    return ways;
}

}  // namespace lodeforge
