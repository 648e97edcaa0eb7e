/*
 * Compares each way of finding a line end that LineEndPaths offers with the plain way, on random
 * text, and then pins the plain way down by itself on fixed text. The second test matters to the
 * first, which would not notice a mistake that all the ways share.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "mapformat/LineEnds.h"

namespace lodeforge {
namespace {

const char* PathName(TLineEndPath speedPath) {
    switch (speedPath) {
        case TLineEndPath::Plain:
            return "plain";
        case TLineEndPath::Sse2:
            return "sse2";
        case TLineEndPath::Avx2:
            return "avx2";
    }
    return "?";
}

// Stretches of text around the 64-byte steps, some without any line end, with the bytes next
// to CR, LF and NUL (and those with the top bit set) that a vector compare could mistake for
// them.
TEST(LineEnds, EveryWayFindsTheLineEndThePlainWayFinds) {
    // The length is given because the text holds a NUL. The three real line ends come first, the
    // lookalikes from index 3 on.
    const std::string near("\r\n\0\t\x0B\x0C\x0E\x8D\x8A\x80\xFF a", 13);
    std::mt19937 random(11);
    for (const std::size_t length : {0, 1, 15, 16, 63, 64, 65, 127, 130, 200, 1000}) {
        for (const int ends : {0, 1, 3, 20}) {
            std::string text(length, 'x');
            for (char& c : text) {
                // Neither choice can yield a line end, so the only ones in the text are those
                // placed below.
                c = random() % 4 == 0 ? near[3 + random() % (near.size() - 3)]
                                      : static_cast<char>('!' + random() % 90);
            }
            for (int i = 0; i < ends && length > 0; ++i) {
                text[random() % length] = near[random() % 3];
            }
            const char* const end = text.data() + text.size();
            // The step grows with the length: 1 below 50 bytes, 21 at 1000. Starting at various
            // offsets also varies the alignment and the bytes left over.
            for (std::size_t from = 0; from <= length; from += 1 + length / 50) {
                const char* const start = text.data() + from;
                const char* const plain = FindLineEnd(TLineEndPath::Plain, start, end);
                for (const TLineEndPath speedPath : LineEndPaths()) {
                    EXPECT_EQ(FindLineEnd(speedPath, start, end) - text.data(), plain - text.data())
                        << PathName(speedPath) << " in " << length << " bytes from " << from;
                }
            }
        }
    }
}

TEST(LineEnds, ThePlainWayStopsAtCrLfAndNulAlone) {
    const std::string text("ab\t\x8D\x8A\x0E\x0C\x0B\x01 cd", 12);
    EXPECT_EQ(FindLineEnd(TLineEndPath::Plain, text.data(), text.data() + text.size()),
              text.data() + text.size());
    // The line end sits right after the 12 lookalike bytes, so the result must be offset 12.
    for (const char c : {'\r', '\n', '\0'}) {
        const std::string ended = text + c + "ef";
        EXPECT_EQ(FindLineEnd(TLineEndPath::Plain, ended.data(), ended.data() + ended.size()),
                  ended.data() + text.size());
    }
}

}  // namespace
}  // namespace lodeforge
