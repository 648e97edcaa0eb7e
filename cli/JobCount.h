#pragma once

// How many files a batch works on at once by default. Plain C++, so that its rule is tested
// without the tool.

#include <algorithm>
#include <cstdint>

namespace lodeforge {

// The share of the available memory a batch's jobs may take together by default: a quarter.
inline constexpr std::int64_t JobMemoryShare = 4;

// As many jobs as `processors`, but no more than a quarter of `available` bytes takes at
// `jobBytes` a job, and at least one.
constexpr int DefaultJobCount(int processors, std::int64_t available, std::int64_t jobBytes) {
    const std::int64_t fit = available / JobMemoryShare / std::max<std::int64_t>(jobBytes, 1);
    return static_cast<int>(std::clamp<std::int64_t>(fit, 1, std::max(processors, 1)));
}

// What one job takes at most, by command: a fixed part and a part for each byte of the largest
// file. Measured on the largest maps (a 1000 x 1000 level at full size and at 8 pixels a cell)
// with room to spare: a check or a normalize holds the file, its lines and the level, a
// render also its bands of pixel rows and their compression.
struct TJobMemory {
    std::int64_t Base;
    std::int64_t PerFileByte;
};
inline constexpr TJobMemory CheckJobMemory{std::int64_t{8} << 20, 6};
inline constexpr TJobMemory RenderJobMemory{std::int64_t{64} << 20, 6};

}  // namespace lodeforge
