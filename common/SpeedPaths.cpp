/*
 * Settles which speed paths may run and keeps the answer in function-local statics. SpeedPathRuns
 * fills its table through FeaturesThatRun, which asks PlainWaysOnly before the processor, so the
 * environment variable overrides any feature found.
 */
#include "common/SpeedPaths.h"

#include <array>
#include <cstdlib>
#include <cstring>

namespace lodeforge {

namespace {

// Must match the number of TProcessorFeature values, which index the array unchecked.
constexpr std::size_t FeatureCount = 4;

std::array<bool, FeatureCount> FeaturesThatRun() {
    // Starts all false, which is the answer for builds without the x86 block.
    std::array<bool, FeatureCount> runs{};
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
    if (PlainWaysOnly()) {
        return runs;
    }
    __builtin_cpu_init();
    runs[static_cast<std::size_t>(TProcessorFeature::Sse2)] = __builtin_cpu_supports("sse2");
    runs[static_cast<std::size_t>(TProcessorFeature::Ssse3)] = __builtin_cpu_supports("ssse3");
    runs[static_cast<std::size_t>(TProcessorFeature::Avx2)] = __builtin_cpu_supports("avx2");
    runs[static_cast<std::size_t>(TProcessorFeature::Avx512Vbmi)] =
        __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi");
#endif
    return runs;
}

}  // namespace

bool AsksForPlainWays(const char* value) {
    // Only the exact text "0" declines; "00" or "false" still asks for the plain ways.
    return value != nullptr && std::strcmp(value, "") != 0 && std::strcmp(value, "0") != 0;
}

bool PlainWaysOnly() {
    static const bool Plain = AsksForPlainWays(std::getenv(PlainWaysVariable));
    return Plain;
}

bool SpeedPathRuns(TProcessorFeature feature) {
    static const std::array<bool, FeatureCount> Runs = FeaturesThatRun();
    return Runs[static_cast<std::size_t>(feature)];
}

}  // namespace lodeforge
