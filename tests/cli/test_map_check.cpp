/*
 * Feeds map files built in memory to CheckMap and CheckMapFile and compares the findings with
 * expected positions, severities, rules and messages. The helpers at the top build the bytes from
 * header lines and rows, and a table of cases drives one parameterised test over complete finding
 * lists. The later tests take one behaviour each: line ends, NUL characters, severities, limits on
 * the findings kept, the callback, conflict markers and the one-line summary. Two further tests
 * check the arithmetic of DefaultJobCount and the text of the built manual page. Expected
 * positions count lines and columns from 1, so with a four-line header rows[i] is line i + 5.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <limits>
#include <ostream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "JobCount.h"
#include "mapformat/MapCheck.h"
#include "mapformat/TileCodes.h"

namespace lodeforge {
namespace {

// A map file from its four header lines and its map lines, CR LF after every line.
std::string MapBytes(const std::vector<std::string>& header, const std::vector<std::string>& rows) {
    // Nothing is checked or padded here, so a test can pass no rows at all or rows of unequal
    // length and get exactly those lines.
    std::string bytes;
    for (const std::string& line : header) {
        bytes += line + "\r\n";
    }
    for (const std::string& line : rows) {
        bytes += line + "\r\n";
    }
    return bytes;
}

// A header that gives no finding of its own, so whatever a test reports comes from its rows. Tests
// that search for the first run of three spaces also rely on these lines holding single spaces
// only.
const std::vector<std::string> GoodHeader{"Title", "terrain 1", "background 1", "water clear"};

// The default fill is a space, an empty cell, which is neither a character without a tile nor a
// single-instance tile. A blank level of an accepted size therefore has no findings.
std::vector<std::string> Rows(int width, int height, char fill = ' ') {
    return std::vector<std::string>(static_cast<std::size_t>(height),
                                    std::string(static_cast<std::size_t>(width), fill));
}

// A 20 x 20 level with `header` and rows changed by `edit`.
std::string Level(const std::vector<std::string>& header,
                  void (*edit)(std::vector<std::string>&) = nullptr) {
    // 20 by 20 is the smallest size within the fields' range of 20 to 1000, so an unedited level
    // gives no size finding. An edit that changes a row's length shows up as a shorter or longer
    // line instead, as long as it leaves the first row alone.
    std::vector<std::string> rows = Rows(20, 20);
    // The edit is a plain function pointer, so the lambdas passed in must capture nothing. Their
    // auto& parameter is settled by the conversion to that pointer type.
    if (edit) {
        edit(rows);
    }
    return MapBytes(header, rows);
}

// One row of the table test. Name also becomes part of the test's name, with each character other
// than a letter or digit turned into an underscore, so two names must still differ after that.
struct TCase {
    const char* Name;
    std::string Bytes;
    std::vector<TFinding> Expected;  // compared whole: position, severity and message
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const TCase& c, std::ostream* out) {
    *out << c.Name;
}

// No Rule is given in these expected findings, and the table test leaves Rule out of its
// comparison. GivesEveryKindOfFindingItsRule covers the rules instead.
TFinding Warning(int line, int column, std::string message) {
    return {line, column, TSeverity::Warning, std::move(message)};
}
TFinding Error(int line, std::string message) {
    return {line, 0, TSeverity::Error, std::move(message)};
}

// These message endings are plain character pointers, which cannot be added to a string literal.
// The cases wrap them in std::string first.
const char* const NoTile = " stands for no tile: the editor leaves the cell empty";
const char* const Unreadable = " is unreadable: the editor ignores it";

// Each case lists its findings in full and in file order, so an additional finding fails as surely
// as a missing one. A refusal stands alone: the header-only file does not also report its
// unreadable terrain, and the 65536-column level reports neither terrain 9 nor its question marks.
// That level is one column past the limit of 65535 while its 65536 cells are far below 16777216,
// so it is the column limit that refuses it.
std::vector<TCase> Cases() {
    return {
        {"every tile once, but two single-instance ones twice",
         Level(GoodHeader,
               [](auto& rows) {
                   // Exactly 20 characters, as the first row sets the width that the other rows
                   // are measured against.
                   rows[0] = "xbK[=]\"mwo/|<>^V()nu";
                   rows[1] = "LG+#D~.t12345 !     ";  // "!" is Gem Crate too
                   rows[2] = "zL# D               ";
               }),
         {Warning(6, 15,
                  "another Gem Crate (the first is at 6:2): a level holds one, and "
                  "placing it in the editor removes the others"),
          Warning(7, 2,
                  "another Heart Crate (the first is at 6:1): a level holds one, and "
                  "placing it in the editor removes the others")}},
        {"every kind of header line the editor takes",
         Level({"", "terrain 4", "background $1", "water DARK"}),
         {}},
        {"terrain and background numbers outside their choosers",
         Level({"t", "terrain 0", "background 2", "water Murky"}),
         {Warning(2, 9,
                  "terrain 0 names no terrain (1 to 4): the editor chooses none and "
                  "saves terrain 0"),
          Warning(3, 12,
                  "background 2 names no background (only 1): the editor chooses none "
                  "and saves background 0")}},
        {"unreadable header numbers",
         Level({"t", "terrain 3 ", "background", "water  clear"}),
         {Warning(2, 9, "terrain number \"3 \"" + std::string(Unreadable)),
          Warning(3, 1, "background number \"background\"" + std::string(Unreadable)),
          Warning(4, 0,
                  "water line \"water  clear\" is not \"water clear\", \"water murky\" "
                  "or \"water dark\": the editor keeps its water type")}},
        {"a level below the fields' minimum",
         MapBytes(GoodHeader, Rows(19, 19)),
         {Warning(5, 0,
                  "the level is 19 cells wide, outside 20 to 1000: the editor clamps "
                  "the width to 20"),
          Warning(23, 0,
                  "the level is 19 rows high, outside 20 to 1000: the editor clamps "
                  "the height to 20")}},
        {"a level at the fields' limits", MapBytes(GoodHeader, Rows(1000, 20)), {}},
        {"a level past the fields' maximum",
         MapBytes(GoodHeader, Rows(1001, 1001)),
         {Warning(5, 1001,
                  "the level is 1001 cells wide, outside 20 to 1000: the editor "
                  "clamps the width to 1000 and saves only the columns before this "
                  "one"),
          Warning(1005, 0,
                  "the level is 1001 rows high, outside 20 to 1000: the editor clamps "
                  "the height to 1000 and saves only the rows before this line")}},
        {"map lines shorter and longer than the first",
         Level(GoodHeader,
               [](auto& rows) {
                   rows[1] = "";
                   rows[2] += "bb";
                   rows[3].pop_back();
               }),
         {Warning(6, 1,
                  "map line is 0 characters, shorter than the first (20): the editor "
                  "leaves the rest of the row empty"),
          Warning(7, 21,
                  "map line is 22 characters, longer than the first (20): the editor "
                  "ignores it from column 21 on"),
          Warning(8, 20,
                  "map line is 19 characters, shorter than the first (20): the editor "
                  "leaves the rest of the row empty")}},
        // The level is 20 columns wide although its first line is shorter, so a longer line
        // keeps its cells up to column 20, duplicates among them; past that nothing counts.
        {"a longer line under a narrow first line",
         MapBytes(GoodHeader,
                  {std::string(15, ' '), std::string(17, ' ') + "1", std::string(20, ' ') + "1Q"}),
         {Warning(5, 0,
                  "the level is 15 cells wide, outside 20 to 1000: the editor clamps "
                  "the width to 20"),
          Warning(6, 16, "map line is 18 characters, longer than the first (15)"),
          Warning(7, 0,
                  "the level is 3 rows high, outside 20 to 1000: the editor clamps the "
                  "height to 20"),
          Warning(7, 16,
                  "map line is 22 characters, longer than the first (15): the editor "
                  "ignores it from column 21 on")}},
        {"characters that stand for no tile",
         Level(GoodHeader, [](auto& rows) { rows[0] = "@06789Q\t\xE9\"\\ !xX     "; }),
         {Warning(5, 1, "\"@\"" + std::string(NoTile)),
          Warning(5, 2, "\"0\"" + std::string(NoTile)),
          Warning(5, 3, "\"6\"" + std::string(NoTile)),
          Warning(5, 4, "\"7\"" + std::string(NoTile)),
          Warning(5, 5, "\"8\"" + std::string(NoTile)),
          Warning(5, 6, "\"9\"" + std::string(NoTile)),
          Warning(5, 7, "\"Q\"" + std::string(NoTile)),
          Warning(5, 8, "\"\\x09\"" + std::string(NoTile)),
          Warning(5, 9, "\"\\xE9\"" + std::string(NoTile)),
          Warning(5, 11, "\"\\\\\"" + std::string(NoTile)),
          Warning(5, 15, "\"X\"" + std::string(NoTile))}},
        {"extra copies of each single-instance tile, not of the others",
         Level(GoodHeader,
               [](auto& rows) {
                   rows[0] = "1 2 L G ## DD 33    ";
                   rows[4] = "2 1 L !             ";
                   // This third Enemy 2, at 14:20, is reported against the first at 5:3 and not
                   // against the second at 9:1: the remembered place stays that of the first copy.
                   rows[9] = "                   2";
               }),
         {Warning(9, 1,
                  "another Enemy 2 (the first is at 5:3): a level holds one, and placing "
                  "it in the editor removes the others"),
          Warning(9, 3,
                  "another Enemy 1 (the first is at 5:1): a level holds one, and placing "
                  "it in the editor removes the others"),
          Warning(9, 5,
                  "another Heart Crate (the first is at 5:5): a level holds one, and "
                  "placing it in the editor removes the others"),
          Warning(9, 7,
                  "another Gem Crate (the first is at 5:7): a level holds one, and "
                  "placing it in the editor removes the others"),
          Warning(14, 20,
                  "another Enemy 2 (the first is at 5:3): a level holds one, and "
                  "placing it in the editor removes the others")}},
        {"an empty file",
         "",
         {Error(1,
                "the file has 0 lines, but a map needs four header "
                "lines and at least one map line: the editor refuses "
                "it")}},
        {"one line",
         "Title",
         {Error(1,
                "the file has 1 line, but a map needs four header "
                "lines and at least one map line: the editor refuses "
                "it")}},
        {"the header alone, unreadable numbers and all",
         "Title\r\nterrain x\r\nbackground 9\r\nwater\r\n",
         {Error(4,
                "the file has 4 lines, but a map needs four header lines and at least one "
                "map line: the editor refuses it")}},
        {"a level too large for the editor",
         MapBytes({"t", "terrain 9", "background 1", "water clear"}, Rows(65536, 1, '?')),
         {Error(5,
                "the level of 65536 by 1 cells is too large: the editor takes at most "
                "65535 columns, 65535 rows and 16777216 cells, and refuses it")}},
    };
}

// Only the TEST_P below uses this class. The TEST(MapCheck, ...) tests share the name but derive
// from ::testing::Test, and they are registered as MapCheck while the table runs as Maps/MapCheck.
class MapCheck : public ::testing::TestWithParam<TCase> {};

TEST_P(MapCheck, ReportsWhatTheEditorWouldNotTakeAsWritten) {
    const std::vector<TFinding> found = CheckMap(GetParam().Bytes);
    // A fatal check, because the loop indexes Expected by the positions of found.
    ASSERT_EQ(found.size(), GetParam().Expected.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
        const TFinding& expected = GetParam().Expected[i];
        EXPECT_EQ(std::tie(found[i].Line, found[i].Column, found[i].Severity, found[i].Message),
                  std::tie(expected.Line, expected.Column, expected.Severity, expected.Message))
            << "finding " << i << ": " << found[i].Line << ":" << found[i].Column << ": "
            << found[i].Message;
    }
}

// GoogleTest accepts only letters, digits and underscores in these names, so "one line" becomes
// "one_line". The cast is needed because std::isalnum is undefined for a negative char.
INSTANTIATE_TEST_SUITE_P(Maps, MapCheck, ::testing::ValuesIn(Cases()), [](const auto& info) {
    std::string name;
    for (const char c : std::string(info.param.Name)) {
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name;
});

TEST(MapCheck, ReadsEveryLineEndAsTheEditorDoes) {
    std::string crlf = MapBytes(GoodHeader, Rows(20, 20));
    // The header has no three spaces in a row, so this hits the first cell of the map. Replacing
    // one character keeps the row 20 wide and leaves a single finding, the Q at 5:1.
    crlf.replace(crlf.find("   "), 1, "Q");
    std::string lf = crlf;
    // Erasing the CR leaves `at` on the LF, so the next search goes on from there without skipping
    // a line end.
    for (std::size_t at = lf.find("\r\n"); at != std::string::npos; at = lf.find("\r\n", at)) {
        lf.erase(at, 1);
    }
    const std::vector<TFinding> expected = CheckMap(crlf);
    ASSERT_EQ(expected.size(), 1u);
    EXPECT_EQ(CheckMap(lf), expected);
    EXPECT_EQ(CheckMap(lf.substr(0, lf.size() - 1)), expected);  // no line end after the last
    // A NUL after the last line leaves the map as it was and is named itself.
    std::vector<TFinding> withNul = CheckMap(lf + std::string("\0tail never read QQQ", 21));
    ASSERT_EQ(withNul.size(), 2u);
    EXPECT_EQ(withNul[0], expected[0]);
    EXPECT_EQ(withNul[1].Rule, TRule::NulCharacter);
    EXPECT_EQ(withNul[1].Line, 25);
}

// A 20 x 20 map of terrain with a NUL where its third row's third character was.
std::string MapWithNul(std::string_view lineEnd) {
    std::string bytes;
    for (const std::string& line : GoodHeader) {
        bytes += line + std::string(lineEnd);
    }
    for (int row = 0; row < 20; ++row) {
        std::string line(20, 'x');
        if (row == 2) {
            line[2] = '\0';
        }
        bytes += line + std::string(lineEnd);
    }
    return bytes;
}

TEST(MapCheck, NamesANulAndWhatTheEditorDoesNotReadAfterIt) {
    // A lone CR must end a line as well, or line, column and the count of lines after the NUL
    // would differ between the three forms.
    for (const std::string_view lineEnd : {"\r\n", "\n", "\r"}) {
        const TMapCheck check = CheckMapFile(MapWithNul(lineEnd));
        // Headline is optional and empty when there is nothing to report, so it is tested before
        // it is dereferenced.
        ASSERT_TRUE(check.Headline.has_value());
        EXPECT_EQ(check.Headline->Rule, TRule::NulCharacter);
        EXPECT_EQ(check.Headline->Line, 7);
        EXPECT_EQ(check.Headline->Column, 3);
        // 17 characters of line 7 and 17 lines of 20 after it.
        EXPECT_EQ(check.Headline->Message,
                  "a NUL character ends the reading here: the editor reads nothing after it, "
                  "neither the rest of this line nor the 17 lines after it, which hold 357 "
                  "Terrain");
        EXPECT_EQ(FindingsSummary(check).substr(0, 22), "Line 7, column 3: a NU");
        // The rows read are still checked as the editor reads them.
        std::vector<TRule> rules;
        for (const TFinding& finding : check.Findings) {
            rules.push_back(finding.Rule);
        }
        EXPECT_EQ(rules, (std::vector<TRule>{TRule::HeightOutsideFields, TRule::NulCharacter,
                                             TRule::LineShorter}));
    }
}

TEST(MapCheck, ANulInTheHeaderStillExplainsTheRefusal) {
    // The length 19 is passed because the constructor would otherwise stop at the NUL: 7 bytes for
    // the title line and 12 for the second, with the NUL as its fifth character.
    const TMapCheck check = CheckMapFile(std::string("Title\r\nterr\0ain 1\r\n", 19));
    ASSERT_EQ(check.Findings.size(), 2u);
    EXPECT_EQ(check.Findings[0].Rule, TRule::TooFewLines);
    EXPECT_EQ(check.Findings[1].Rule, TRule::NulCharacter);
    EXPECT_EQ(check.Findings[1].Line, 2);
    EXPECT_EQ(check.Findings[1].Column, 5);
    // The refusal comes first in the list, but the headline names the NUL, which is what cut the
    // file down to too few lines.
    EXPECT_EQ(check.Headline->Rule, TRule::NulCharacter);
    EXPECT_NE(check.Findings[1].Message.find("the 0 lines after it, which hold no tile"),
              std::string::npos);
}

// Each rule's findings take the severity given it, kept or only counted alike; a rule turned off
// is neither kept nor counted, so the others take its places among those kept.
TEST(MapCheck, SeveritiesGivenToRulesHoldForKeptAndCountedFindings) {
    // The first Gem Crate is at 5:1 and the two Qs follow at 5:2 and 5:3, so the third finding
    // kept, after the terrain and the Qs, is already past the last of them in each case that has
    // terrain on.
    std::vector<std::string> rows = Rows(1000, 100, 'G');
    rows[0][1] = 'Q';
    rows[0][2] = 'Q';
    const std::string bytes = MapBytes({"Title", "terrain 9", "background 1", "water clear"}, rows);
    struct TSetting {
        TRule Rule;
        // An empty value turns the rule off.
        std::optional<TSeverity> Severity;
    };
    struct TExpected {
        std::int64_t Errors;
        std::int64_t Warnings;
        std::int64_t Infos;
        TRule FirstKept;
    };
    // 100000 cells less the two Qs and the first crate leave 99997 extra ones. With the terrain
    // and the Qs, the default settings count 100000 warnings.
    const std::int64_t extra = 100 * 1000 - 2 - 1;  // the Gem Crates past the first
    const std::vector<std::pair<std::vector<TSetting>, TExpected>> cases{
        {{}, {0, 1 + 2 + extra, 0, TRule::TerrainUnknown}},
        {{{TRule::TerrainUnknown, std::nullopt}}, {0, 2 + extra, 0, TRule::NoTileCharacter}},
        {{{TRule::ExtraSingleInstance, TSeverity::Info},
          {TRule::NoTileCharacter, TSeverity::Error}},
         {2, 1, extra, TRule::TerrainUnknown}},
        {{{TRule::ExtraSingleInstance, std::nullopt}, {TRule::TerrainUnknown, std::nullopt}},
         {0, 2, 0, TRule::NoTileCharacter}},
    };
    for (const auto& [settings, expected] : cases) {
        TRuleSeverities severities;
        for (const TSetting& setting : settings) {
            severities.Set(setting.Rule, setting.Severity);
        }
        // Keep nothing, keep fewer than there are, and keep more than there are. The counts must
        // be the same in all three, since the limit decides what is stored and not what is
        // counted.
        for (const std::size_t kept : {std::size_t{0}, std::size_t{3}, std::size_t{1'000'000}}) {
            const TMapCheck check = CheckMapFile(bytes, kept, severities);
            EXPECT_EQ(check.Errors, expected.Errors);
            EXPECT_EQ(check.Warnings, expected.Warnings);
            EXPECT_EQ(check.Infos, expected.Infos);
            ASSERT_EQ(check.Findings.size(), std::min<std::size_t>(kept, check.Count()));
            for (const TFinding& finding : check.Findings) {
                EXPECT_EQ(severities.Of(finding.Rule), finding.Severity);
            }
            if (kept > 0) {
                EXPECT_EQ(check.Findings[0].Rule, expected.FirstKept);
            }
        }
    }
    EXPECT_EQ(RuleOfId("line-longer"), TRule::LineLonger);
    // An id must match in full: the start of "line-longer" is not enough.
    EXPECT_EQ(RuleOfId("line"), std::nullopt);
    EXPECT_EQ(SeverityOfName("info"), TSeverity::Info);
    // Turning a rule off is not a severity, so "off" is no severity name.
    EXPECT_EQ(SeverityOfName("off"), std::nullopt);
    // The cast walks the values 0 to RuleCount - 1, so the rules must be numbered from 0 without
    // gaps.
    for (std::size_t i = 0; i < RuleCount; ++i) {
        EXPECT_FALSE(RuleHelp(static_cast<TRule>(i)).empty());
    }
}

// Findings past those kept are counted by kind and not kept; the kept ones are the first.
TEST(MapCheck, KeepsTheFirstFindingsAndCountsTheRestByKind) {
    std::vector<std::string> rows = Rows(1000, 100, 'G');
    rows[50][10] = 'Q';
    const std::string bytes = MapBytes(GoodHeader, rows);
    const TMapCheck all = CheckMapFile(bytes);
    for (const std::size_t kept : {std::size_t{0}, std::size_t{1}, std::size_t{100}}) {
        const TMapCheck check = CheckMapFile(bytes, kept);
        // Every cell but the first crate gives one finding: 99998 extra crates and the Q make
        // 99999.
        EXPECT_EQ(check.Count(), 100 * 1000 - 1);
        EXPECT_EQ(check.Warnings, check.Count());
        ASSERT_EQ(check.Findings.size(), kept);
        for (std::size_t i = 0; i < kept; ++i) {
            EXPECT_EQ(check.Findings[i], all.Findings[i]);
        }
        ASSERT_EQ(check.NotKept.size(), 2u);
        EXPECT_EQ(check.NotKept[0].What, "another Gem Crate");
        EXPECT_EQ(check.NotKept[0].Rule, TRule::ExtraSingleInstance);
        EXPECT_EQ(check.NotKept[0].Count + check.NotKept[1].Count,
                  check.Count() - static_cast<std::int64_t>(kept));
        EXPECT_EQ(check.NotKept[1].What, "character standing for no tile");
        // The headline does not depend on the limit: it is there even when no finding is kept.
        EXPECT_EQ(check.Headline, all.Findings[0]);
    }
}

// Each finding is handed on as it is found, in the order of its line and column, those of the
// header, the size and a NUL (found before the map lines) each in its place among the map lines'
// own: a caller can print them as they come, keeping none.
TEST(MapCheck, HandsOnEachFindingInItsTurn) {
    // 15 wide (a width outside the fields), 10 rows (a height too), an unreadable terrain, a
    // second Heart Crate, a line longer than the first whose first extra cell is a third, a
    // character standing for no tile, and a NUL on the last line, where the height's finding
    // (of the whole line) comes first.
    const std::string bytes = std::string("Title\r\nterrain x\r\nbackground 1\r\nwater clear\r\n") +
                              "L              \r\n" + "   L      Q    \r\n" +
                              "               L  \r\n" + "     \r\n" + std::string(15, ' ') +
                              "\r\n" + std::string("    \0 \r\n", 8);
    std::vector<TFinding> handed;
    const TMapCheck check =
        CheckMapFile(bytes, std::numeric_limits<std::size_t>::max(),
                     [&](const TFinding& finding) { handed.push_back(finding); });
    // With a callback the findings go to it and are not stored as well, so the result carries the
    // counts and no list.
    EXPECT_TRUE(check.Findings.empty());
    EXPECT_EQ(handed, CheckMapFile(bytes).Findings);
    ASSERT_EQ(static_cast<std::int64_t>(handed.size()), check.Count());
    std::vector<std::pair<int, int>> places;
    std::vector<TRule> rules;
    for (const TFinding& finding : handed) {
        places.emplace_back(finding.Line, finding.Column);
        rules.push_back(finding.Rule);
    }
    // Pairs compare by line and then by column. Equal neighbours pass, as at 7:16, where a longer
    // line and an extra crate share one place; the list of rules below fixes the order within such
    // a tie.
    EXPECT_TRUE(std::is_sorted(places.begin(), places.end()));
    const std::vector<TRule> expected{
        TRule::TerrainUnreadable, TRule::WidthOutsideFields,  TRule::ExtraSingleInstance,
        TRule::NoTileCharacter,   TRule::LineLonger,          TRule::ExtraSingleInstance,
        TRule::LineShorter,       TRule::HeightOutsideFields, TRule::NulCharacter,
        TRule::LineShorter,
    };
    EXPECT_EQ(rules, expected);

    // With a limit, the first of them are handed on and the rest counted.
    handed.clear();
    const TMapCheck limited =
        CheckMapFile(bytes, 3, [&](const TFinding& finding) { handed.push_back(finding); });
    const std::vector<TFinding> all = CheckMapFile(bytes).Findings;
    EXPECT_EQ(handed, std::vector<TFinding>(all.begin(), all.begin() + 3));
    // The count covers the findings past the limit of 3 too.
    EXPECT_EQ(limited.Count(), check.Count());
}

TEST(MapCheck, GivesEveryKindOfFindingItsRule) {
    // A file and one rule it must trigger. Other findings may come with it: the conflict marker
    // rows, for example, are also shorter than the first row.
    struct TRuleCase {
        std::string Bytes;
        TRule Rule;
    };
    const std::vector<TRuleCase> cases{
        {"", TRule::TooFewLines},
        {MapBytes(GoodHeader, Rows(65536, 1, '?')), TRule::LevelTooLarge},
        {Level({"t", "terrain x", "background 1", "water clear"}), TRule::TerrainUnreadable},
        {Level({"t", "terrain 9", "background 1", "water clear"}), TRule::TerrainUnknown},
        {Level({"t", "terrain 1", "background x", "water clear"}), TRule::BackgroundUnreadable},
        {Level({"t", "terrain 1", "background 9", "water clear"}), TRule::BackgroundUnknown},
        {Level({"t", "terrain 1", "background 1", "water x"}), TRule::WaterUnknown},
        {MapBytes(GoodHeader, Rows(1001, 20)), TRule::WidthOutsideFields},
        {MapBytes(GoodHeader, Rows(20, 1001)), TRule::HeightOutsideFields},
        {Level(GoodHeader, [](auto& rows) { rows[3] = ""; }), TRule::LineShorter},
        {Level(GoodHeader, [](auto& rows) { rows[3] += "x"; }), TRule::LineLonger},
        {Level(GoodHeader, [](auto& rows) { rows[3][3] = 'Q'; }), TRule::NoTileCharacter},
        {Level(GoodHeader, [](auto& rows) { rows[3] = std::string(20, '1'); }),
         TRule::ExtraSingleInstance},
        {MapWithNul("\r\n"), TRule::NulCharacter},
        {Level(GoodHeader,
               [](auto& rows) {
                   // An opening, a separating and a closing marker in this order make a conflict,
                   // even with ordinary rows between them.
                   rows[3] = "<<<<<<< ours";
                   rows[5] = "=======";
                   rows[7] = ">>>>>>> theirs";
               }),
         TRule::ConflictMarkers},
    };
    std::vector<std::string_view> ids;
    for (const TRuleCase& c : cases) {
        const std::vector<TFinding> found = CheckMap(c.Bytes);
        EXPECT_TRUE(std::any_of(found.begin(), found.end(), [&](const TFinding& f) {
            return f.Rule == c.Rule;
        })) << RuleId(c.Rule);
        ids.push_back(RuleId(c.Rule));
    }
    std::sort(ids.begin(), ids.end());
    // After sorting, equal ids are neighbours, so std::unique reaches the end only if no two rules
    // share an id. With the size check that follows, a rule added to RuleIds without a case here
    // fails the test.
    EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end());
    EXPECT_EQ(ids.size(), RuleIds.size());
}

// git's text merge leaves "<<<<<<<", "=======" and ">>>>>>>" lines; a level's own rows of
// arrows and platforms are not taken for them.
TEST(MapCheck, FindsGitsConflictMarkersAsAnError) {
    const std::string marked =
        "<<<<<<< HEAD\nT\nterrain 1\n=======\nU\nterrain 2\n>>>>>>> door\n"
        "background 1\nwater clear\n" +
        std::string(20, ' ') + "\n<<<<<<<\nx\n=======\ny\n>>>>>>>\n";
    EXPECT_EQ(ConflictMarkerLines(marked), (std::vector<int>{1, 11}));
    const TMapCheck check = CheckMapFile(marked);
    ASSERT_TRUE(check.Headline.has_value());
    EXPECT_EQ(check.Headline->Rule, TRule::ConflictMarkers);
    EXPECT_EQ(check.Headline->Severity, TSeverity::Error);
    EXPECT_EQ(check.Headline->Line, 1);
    // All conflicts share one finding, placed at the first and giving their number.
    EXPECT_NE(check.Headline->Message.find("2 conflicts"), std::string::npos);
    // None of these is a conflict: runs of 20 characters instead of seven, markers with no
    // separator between the opening and the closing one, and an opening that is never closed.
    for (const std::string& rows :
         {std::string("<<<<<<<<<<<<<<<<<<<<\n====================\n>>>>>>>>>>>>>>>>>>>>\n"),
          std::string("=======\n<<<<<<< a\n>>>>>>> b\n"), std::string("<<<<<<<\n=======\n")}) {
        EXPECT_TRUE(ConflictMarkerLines(MapBytes(GoodHeader, {}) + rows).empty()) << rows;
    }
}

TEST(MapCheck, SaysOneCharacterAndOneCell) {
    const std::vector<TFinding> found = CheckMap(MapBytes(GoodHeader, {"x", "xx"}));
    ASSERT_GE(found.size(), 2u);
    EXPECT_EQ(found[0].Message.substr(0, 26), "the level is 1 cell wide, ");
    const auto longer = std::find_if(found.begin(), found.end(),
                                     [](const TFinding& f) { return f.Rule == TRule::LineLonger; });
    ASSERT_NE(longer, found.end());
    EXPECT_EQ(longer->Message.substr(0, 36), "map line is 2 characters, longer tha");
    const std::vector<TFinding> one = CheckMap(MapBytes(GoodHeader, {"xx", "x"}));
    // The width at 5:0 and the height at 6:0 come before the shorter line at 6:2, which makes it
    // the third.
    EXPECT_EQ(one[2].Message.substr(0, 25), "map line is 1 character, ");
}

TEST(MapCheck, SummarisesInOneLine) {
    EXPECT_EQ(FindingsSummary(CheckMapFile(MapBytes(GoodHeader, Rows(20, 20)))), "");
    EXPECT_EQ(FindingsSummary(CheckMapFile("Title\r\n")),
              "Line 1: the file has 1 line, but a map needs four header lines and at least one "
              "map line: the editor refuses it");
    // With 0 findings kept the summary still has its text, so it cannot depend on the stored list.
    EXPECT_EQ(FindingsSummary(CheckMapFile(MapBytes(GoodHeader, Rows(19, 20)), 0)),
              "Line 5: the level is 19 cells wide, outside 20 to 1000: the editor clamps the "
              "width to 20");
}

// The default jobs: one a processor, no more than a quarter of the available memory takes, at
// least one.
TEST(JobCount, TheDefaultKeepsToAQuarterOfTheAvailableMemory) {
    constexpr std::int64_t MiB = std::int64_t{1} << 20;
    // Hides the TCase of the map table within this test.
    struct TCase {
        int Processors;
        std::int64_t Available;
        std::int64_t JobBytes;
        int Jobs;
    };
    // A quarter of the memory is divided by the size of one job and rounded down. For the second
    // row 8192 / 4 = 2048 MiB, and 2048 / 40 gives 51, below the 64 processors; for the third 256
    // / 100 gives 2. The last row has no processors and a job size of 0, which must neither divide
    // by zero nor give 0 jobs.
    for (const TCase& c : {
             TCase{15, 16384 * MiB, 40 * MiB, 15},  // memory to spare: the processors
             TCase{64, 8192 * MiB, 40 * MiB, 51},   // 2 GiB of 40 MiB jobs
             TCase{15, 1024 * MiB, 100 * MiB, 2},   // a small machine, large levels
             TCase{15, 100 * MiB, 200 * MiB, 1},    // always one
             TCase{0, 1024 * MiB, 0, 1},
         }) {
        const int jobs = DefaultJobCount(c.Processors, c.Available, c.JobBytes);
        EXPECT_EQ(jobs, c.Jobs) << c.Processors << " processors, " << c.Available / MiB << " MiB";
        // A single job is exempt, as one is run even where it needs more than the quarter: 200 MiB
        // against 25 in the fourth row.
        if (jobs > 1) {
            EXPECT_LE(jobs * c.JobBytes, c.Available / 4);
        }
    }
}

// The manual page, as the build makes it, lists every tile with the character the editor
// writes for it, and names the characters that stand for no tile.
TEST(ManualPage, ListsEveryMapCharacterWithItsTile) {
    std::ifstream file(LODEFORGE_MAP_MAN_PAGE);
    ASSERT_TRUE(file) << LODEFORGE_MAP_MAN_PAGE;
    std::stringstream read;
    read << file.rdbuf();
    const std::string page = read.str();
    // A double quote would delimit a macro argument in roff, so it is written \(dq. Other
    // characters get the zero-width \& in front, which keeps a dot from being read as the start of
    // a request.
    const auto roff = [](char c) {
        return c == '"' ? std::string("\\(dq") : "\\&" + std::string(1, c);
    };
    for (int position = 0; position < PaletteSize; ++position) {
        // The tag line and the tile's text are searched as one string, so a character listed
        // beside the wrong tile fails.
        const std::string entry = ".TP\n.B " +
                                  roff(MapCharOfPosition(static_cast<TCell>(position))) + "\n" +
                                  std::string(Palette[position].Text);
        EXPECT_NE(page.find(entry), std::string::npos) << entry;
    }
    EXPECT_NE(page.find(".B \\&!\\&\n(written as\n.BR \\&G )"), std::string::npos);
    const std::size_t none = page.find("The characters\n");
    ASSERT_NE(none, std::string::npos);
    for (const char c : {'@', '0', '6', '7', '8', '9'}) {
        // The search starts at the heading of the characters without a tile, so a mention earlier
        // in the page does not count.
        EXPECT_NE(page.find(".B " + roff(c), none), std::string::npos) << c;
    }
    // The placeholder must have been replaced by the generated list.
    EXPECT_EQ(page.find("@MAP_CHARACTERS@"), std::string::npos);
    // frame says once how it prints the title.
    const std::size_t frame = page.find(".B frame\n");
    // Searching from `frame` on makes the slice end at the next normalize heading, not at one
    // earlier in the page.
    const std::size_t normalize = page.find(".B normalize\n", frame);
    const std::string frameText = page.substr(frame, normalize - frame);
    EXPECT_EQ(frameText.find("The title's bytes"), frameText.rfind("The title's bytes"));
}

}  // namespace
}  // namespace lodeforge
