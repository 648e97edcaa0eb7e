#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "mapformat/MapCheck.h"

namespace lodeforge {
namespace {

// A map file from its four header lines and its map lines, CR LF after every line.
std::string MapBytes(const std::vector<std::string>& header, const std::vector<std::string>& rows) {
    std::string bytes;
    for (const std::string& line : header) {
        bytes += line + "\r\n";
    }
    for (const std::string& line : rows) {
        bytes += line + "\r\n";
    }
    return bytes;
}

const std::vector<std::string> GoodHeader{"Title", "terrain 1", "background 1", "water clear"};

std::vector<std::string> Rows(int width, int height, char fill = ' ') {
    return std::vector<std::string>(static_cast<std::size_t>(height),
                                    std::string(static_cast<std::size_t>(width), fill));
}

// A 20 x 20 level with `header` and rows changed by `edit`.
std::string Level(const std::vector<std::string>& header,
                  void (*edit)(std::vector<std::string>&) = nullptr) {
    std::vector<std::string> rows = Rows(20, 20);
    if (edit) {
        edit(rows);
    }
    return MapBytes(header, rows);
}

struct TCase {
    const char* Name;
    std::string Bytes;
    std::vector<TFinding> Expected;  // compared whole: position, severity and message
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const TCase& c, std::ostream* out) {
    *out << c.Name;
}

TFinding Warning(int line, int column, std::string message) {
    return {line, column, TSeverity::Warning, std::move(message)};
}
TFinding Error(int line, std::string message) {
    return {line, 0, TSeverity::Error, std::move(message)};
}

const char* const NoTile = " stands for no tile: the editor leaves the cell empty";
const char* const Unreadable = " is unreadable: the editor ignores it";

std::vector<TCase> Cases() {
    return {
        {"every tile once, but two single-instance ones twice",
         Level(GoodHeader,
               [](auto& rows) {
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

class MapCheck : public ::testing::TestWithParam<TCase> {};

TEST_P(MapCheck, ReportsWhatTheEditorWouldNotTakeAsWritten) {
    const std::vector<TFinding> found = CheckMap(GetParam().Bytes);
    ASSERT_EQ(found.size(), GetParam().Expected.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
        const TFinding& expected = GetParam().Expected[i];
        EXPECT_EQ(found[i], expected) << "finding " << i << ": " << found[i].Line << ":"
                                      << found[i].Column << ": " << found[i].Message;
    }
}

INSTANTIATE_TEST_SUITE_P(Maps, MapCheck, ::testing::ValuesIn(Cases()), [](const auto& info) {
    std::string name;
    for (const char c : std::string(info.param.Name)) {
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name;
});

TEST(MapCheck, ReadsEveryLineEndAsTheEditorDoes) {
    std::string crlf = MapBytes(GoodHeader, Rows(20, 20));
    crlf.replace(crlf.find("   "), 1, "Q");
    std::string lf = crlf;
    for (std::size_t at = lf.find("\r\n"); at != std::string::npos; at = lf.find("\r\n", at)) {
        lf.erase(at, 1);
    }
    std::string withNul = lf;
    withNul += std::string("\0tail that is never read QQQ", 28);
    const std::vector<TFinding> expected = CheckMap(crlf);
    ASSERT_EQ(expected.size(), 1u);
    EXPECT_EQ(CheckMap(lf), expected);
    EXPECT_EQ(CheckMap(withNul), expected);
    EXPECT_EQ(CheckMap(lf.substr(0, lf.size() - 1)), expected);  // no line end after the last
}

}  // namespace
}  // namespace lodeforge

namespace lodeforge {
namespace {

// The tally counts the same findings the check lists, and the summary tells them in one line.
TEST(MapCheck, TheSummaryCountsWhatTheCheckLists) {
    struct TSummaryCase {
        const char* Name;
        std::string Bytes;
        std::string Summary;
    };
    const TSummaryCase cases[] = {
        {"a good map", Level(GoodHeader), ""},
        {"notes", "Shopping\nmilk, eggs\nbread\nto do\nfix the door\ncall Ann\n",
         "11 characters are no tile and open as empty cells, 1 map line is of another length "
         "than the first, 3 header lines are not taken as written, 2 sides outside 20 to 1000 "
         "are clamped"},
        {"one stray character", Level(GoodHeader, [](auto& rows) { rows[3][4] = '?'; }),
         "1 character is no tile and opens as an empty cell"},
        {"two heart crates", Level(GoodHeader, [](auto& rows) { rows[0][0] = rows[5][7] = 'L'; }),
         "1 tile a level holds once is there again"},
    };
    for (const TSummaryCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TCheckTally tally;
        const std::vector<TFinding> findings = CheckMap(c.Bytes, tally);
        EXPECT_EQ(CheckSummary(tally), c.Summary);
        EXPECT_EQ(CheckSummary(TallyMap(c.Bytes)), c.Summary);
        EXPECT_EQ(findings, CheckMap(c.Bytes));
        EXPECT_EQ(static_cast<int>(findings.size()),
                  tally.NoTile + tally.OtherLength + tally.Header + tally.Size + tally.ExtraCopies);
    }
}

// The tally alone counts as the whole check does, on maps of every kind of line and tile.
TEST(MapCheck, TheTallyAloneCountsAsTheWholeCheck) {
    std::string text = "title\nterrain 9\nbackground x\nwater\n";
    std::uint32_t seed = 19;
    const std::string chars = " xzLG12+#D!?abKVnu()0123456789~.t@";
    for (int row = 0; row < 300; ++row) {
        const int length = row == 0 ? 1200 : 900 + static_cast<int>(seed % 400);
        for (int column = 0; column < length; ++column) {
            seed = seed * 1664525u + 1013904223u;
            text += chars[(seed >> 16) % chars.size()];
        }
        text += "\r\n";
    }
    TCheckTally whole;
    const std::vector<TFinding> findings = CheckMap(text, whole);
    EXPECT_GT(whole.ExtraCopies, 1000);
    EXPECT_GT(whole.NoTile, 1000);
    EXPECT_EQ(TallyMap(text), whole);
    EXPECT_EQ(static_cast<int>(findings.size()),
              whole.NoTile + whole.OtherLength + whole.Header + whole.Size + whole.ExtraCopies);
}

}  // namespace
}  // namespace lodeforge
