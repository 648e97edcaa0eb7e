/*
 * Runs tables of texts and counts through the number parser, the header line reader and the cell
 * count wording. Each parameterised case pairs an input with the value wanted, or with
 * std::nullopt where the text must be refused. When gtest describes a case it calls the PrintTo
 * overload for its type, which joins Spelt and ValueText into words such as "<tab>3 reads
 * nothing".
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "common/IntegerText.h"
#include "mapformat/MapFile.h"

namespace lodeforge {
namespace {

// An empty value means that the text must be refused, which is not the same as reading 0.
struct NumberCase {
    const char* text;
    std::optional<std::int32_t> value;
};

// A number or none, for a case's name.
std::string ValueText(const std::optional<std::int32_t>& value) {
    return value ? std::to_string(*value) : "nothing";
}

// The text with its spaces and tabs spelt out, so that every case has its own plain name.
std::string Spelt(const char* text) {
    std::string spelt;
    for (const char* c = text; *c != '\0'; ++c) {
        // "3 " becomes "3<space>", which sets it apart from "3" in a test listing.
        spelt += *c == ' '    ? std::string("<space>")
                 : *c == '\t' ? std::string("<tab>")
                              : std::string(1, *c);
    }
    return spelt.empty() ? "<empty>" : spelt;
}

// gtest finds this overload through the namespace of NumberCase, so the two must stay together.
void PrintTo(const NumberCase& c, std::ostream* out) {
    *out << Spelt(c.text) << " reads " << ValueText(c.value);
}

class IntegerTextTable : public ::testing::TestWithParam<NumberCase> {};

TEST_P(IntegerTextTable, ReadsLikeTheEditorsNumberFields) {
    EXPECT_EQ(ParseInteger(GetParam().text), GetParam().value) << '"' << GetParam().text << '"';
}

// Leading spaces are skipped, but a trailing space, a leading tab or a space after the sign is
// refused. A hexadecimal prefix needs a digit after it: "$1F" is 1 * 16 + 15 = 31, "$" alone is
// nothing. Both ends of the 32-bit range stand beside the first number past them; the lowest is
// spelt -2147483647 - 1 because 2147483648 does not fit a 32-bit int.
INSTANTIATE_TEST_SUITE_P(
    Cases, IntegerTextTable,
    ::testing::Values(NumberCase{"3", 3}, NumberCase{"  3", 3}, NumberCase{"3 ", std::nullopt},
                      NumberCase{"", std::nullopt}, NumberCase{"$1F", 31}, NumberCase{"0x10", 16},
                      NumberCase{"X1f", 31}, NumberCase{"x", std::nullopt}, NumberCase{"+7", 7},
                      NumberCase{"-1", -1}, NumberCase{"-$10", -16},
                      NumberCase{"2147483647", 2147483647}, NumberCase{"2147483648", std::nullopt},
                      NumberCase{"-2147483648", std::int32_t{-2147483647 - 1}},
                      NumberCase{"-2147483649", std::nullopt},
                      NumberCase{"99999999999999999999", std::nullopt},
                      NumberCase{"abc", std::nullopt}, NumberCase{"-", std::nullopt},
                      NumberCase{"+ 3", std::nullopt}, NumberCase{"\t3", std::nullopt},
                      NumberCase{"0", 0}, NumberCase{"007", 7}, NumberCase{"1e3", std::nullopt},
                      NumberCase{"$", std::nullopt}, NumberCase{"0x", std::nullopt}));

struct HeaderCase {
    const char* line;
    std::optional<std::int32_t> value;
};

void PrintTo(const HeaderCase& c, std::ostream* out) {
    *out << Spelt(c.line) << " gives " << ValueText(c.value);
}

class HeaderNumberTable : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderNumberTable, TakesWhatFollowsTheFirstSpace) {
    EXPECT_EQ(ReadHeaderNumber(GetParam().line), GetParam().value) << '"' << GetParam().line << '"';
}

// A line without a space is read whole, so "3" gives 3 and "terrain" gives nothing. The word
// before the space is not checked.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeaderNumberTable,
    ::testing::Values(HeaderCase{"terrain 3", 3}, HeaderCase{"terrain   3", 3}, HeaderCase{"3", 3},
                      HeaderCase{"terrain 3 ", std::nullopt}, HeaderCase{"terrain", std::nullopt},
                      HeaderCase{"terrain ", std::nullopt}, HeaderCase{"anything 0x2", 2},
                      HeaderCase{"terrain 7", 7}));

// Counts of cells as the messages give them: grouped in threes, and one cell in the singular.
TEST(CellCountText, GroupsDigitsAndSaysOneCell) {
    // Only exactly 1 takes the singular; -1 keeps the plural.
    const std::pair<long long, const char*> cases[] = {{0, "0 cells"},
                                                       {1, "1 cell"},
                                                       {2, "2 cells"},
                                                       {999, "999 cells"},
                                                       {1000, "1,000 cells"},
                                                       {782310, "782,310 cells"},
                                                       {1000001, "1,000,001 cells"},
                                                       {-1, "-1 cells"}};
    for (const auto& [count, text] : cases) {
        EXPECT_EQ(CellCount(count), text) << count;
    }
}

}  // namespace
}  // namespace lodeforge
