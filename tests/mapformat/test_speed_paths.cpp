/*
 * Checks the switch that holds the program to the plain ways: first how its text value is judged,
 * then what it does to the lists of ways, the fastest way and the processor features. The second
 * test takes one of two courses, depending on PlainWaysOnly.
 */
#include <gtest/gtest.h>

#include <vector>

#include "common/SpeedPaths.h"
#include "mapformat/CellBlocks.h"
#include "mapformat/LineEnds.h"

namespace lodeforge {
namespace {

TEST(SpeedPaths, AnyValueButEmptyOrZeroAsksForThePlainWays) {
    EXPECT_FALSE(AsksForPlainWays(nullptr));
    EXPECT_FALSE(AsksForPlainWays(""));
    EXPECT_FALSE(AsksForPlainWays("0"));
    EXPECT_TRUE(AsksForPlainWays("1"));
    EXPECT_TRUE(AsksForPlainWays("yes"));
    // Only the exact text "0" counts as zero; the value is not read as a number.
    EXPECT_TRUE(AsksForPlainWays("00"));
}

// This program runs twice: as it is, and with LODEFORGE_PLAIN_WAYS=1 (the test
// mapformat_tests_plain_ways), where no speed path may run.
TEST(SpeedPaths, ThePlainWaysAloneRunWhereAskedFor) {
    // Plain comes first in both lists whether or not the switch is set.
    EXPECT_EQ(CellBlockPaths().front(), TCellBlockPath::Plain);
    EXPECT_EQ(LineEndPaths().front(), TLineEndPath::Plain);
    if (PlainWaysOnly()) {
        EXPECT_EQ(CellBlockPaths(), std::vector<TCellBlockPath>{TCellBlockPath::Plain});
        EXPECT_EQ(LineEndPaths(), std::vector<TLineEndPath>{TLineEndPath::Plain});
        EXPECT_EQ(FastestCellBlockPath(), TCellBlockPath::Plain);
        EXPECT_EQ(FastestLineEndPath(), TLineEndPath::Plain);
        for (const TProcessorFeature feature :
             {TProcessorFeature::Sse2, TProcessorFeature::Ssse3, TProcessorFeature::Avx2,
              TProcessorFeature::Avx512Vbmi}) {
            EXPECT_FALSE(SpeedPathRuns(feature));
        }
        // The checks below expect a second way in each list, which cannot hold here.
        return;
    }
#if defined(__x86_64__)
    // Every x86-64 processor has SSE2.
    EXPECT_TRUE(SpeedPathRuns(TProcessorFeature::Sse2));
    EXPECT_GE(CellBlockPaths().size(), 2U);
    EXPECT_GE(LineEndPaths().size(), 2U);
#endif
}

}  // namespace
}  // namespace lodeforge
