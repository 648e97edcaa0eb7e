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

// A speed path of some work (a value of the work's own enum) and the feature it needs.
template <typename TPath>
struct TSpeedPath {
    TPath Path;
    TProcessorFeature Needs;
};

// The paths that run here: `plain` first, then those of `paths` (slowest first) whose feature
// SpeedPathRuns. The last is the one to use.
template <typename TPath>
std::vector<TPath> PathsThatRun(TPath plain, std::initializer_list<TSpeedPath<TPath>> paths) {
    std::vector<TPath> run{plain};
    for (const TSpeedPath<TPath>& path : paths) {
        if (SpeedPathRuns(path.Needs)) {
            run.push_back(path.Path);
        }
    }
    return run;
}

}  // namespace lodeforge
