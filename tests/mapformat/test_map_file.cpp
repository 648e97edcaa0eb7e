/*
 * Checks reading and writing of map files: splitting bytes into lines, taking the four header
 * lines and the size, decoding cells, and writing a level back. Many tests make a round trip
 * through WriteMapFile and ReadMapFile; others compare the exact bytes or the exact message of a
 * TMapFileError. The last part checks the size LoadedLevel gives to a level made from map lines.
 */
#include <gtest/gtest.h>

#include <memory>

#include "GridMatchers.h"
#include "mapformat/FramedMapText.h"
#include "mapformat/MapFile.h"

namespace lodeforge {
namespace {

using testkit::GridOf;

// SplitMapLines returns views into the bytes passed in. Copying them into strings lets the result
// outlive those bytes and compare with a plain list.
std::vector<std::string> Lines(std::string_view bytes) {
    const auto views = SplitMapLines(bytes);
    return {views.begin(), views.end()};
}

using L = std::vector<std::string>;

TEST(SplitMapLines, EveryLineEndReadsTheSame) {
    const L expected{"a", "bc", "", "d"};
    EXPECT_EQ(Lines("a\r\nbc\r\n\r\nd\r\n"), expected);
    EXPECT_EQ(Lines("a\nbc\n\nd\n"), expected);
    EXPECT_EQ(Lines("a\rbc\r\rd\r"), expected);
    EXPECT_EQ(Lines("a\nbc\r\n\rd"), expected);
    // The NUL at offset 10 ends the text: "d" still counts as a line without a line end, and what
    // follows is dropped. The length 21 is given so that the view reaches past the NUL.
    EXPECT_EQ(Lines(std::string_view("a\r\nbc\r\n\r\nd\0tail\r\nmore", 21)), expected);
    EXPECT_EQ(Lines(""), L{});
    EXPECT_EQ(Lines(std::string_view("\0abc", 4)), L{});
    EXPECT_EQ(Lines("\r\n"), L{""});
    EXPECT_EQ(Lines("\n\r"), (L{"", ""}));  // LF then a lone CR: two line ends
}

// The limit cuts the list of lines, while CountMapLines takes no limit and gives the full count.
TEST(SplitMapLines, SplitsOffAtMostTheLinesAskedForAndCountsThemAll) {
    const std::string_view bytes("a\r\nbc\r\n\r\nd\r\n\0tail\r\n", 18);
    // The text has four lines, so 5 asks for more than there are and must give just the four.
    for (std::size_t most = 0; most <= 5; ++most) {
        SCOPED_TRACE(most);
        const std::vector<std::string_view> lines = SplitMapLines(bytes, most);
        const std::vector<std::string_view> all = SplitMapLines(bytes);
        EXPECT_EQ(lines, std::vector<std::string_view>(
                             all.begin(), all.begin() + static_cast<std::ptrdiff_t>(
                                                            std::min(most, all.size()))));
    }
    for (const std::string_view text : {std::string_view("a\nbc\r\n\rd"), std::string_view(""),
                                        std::string_view("\n\r"), std::string_view("x")}) {
        EXPECT_EQ(CountMapLines(text), SplitMapLines(text).size()) << text;
    }
    // The line after the NUL is not counted.
    EXPECT_EQ(CountMapLines(bytes), 4U);
}

// A file of nothing but line ends is refused for its height, which is counted in full, while
// no more lines are kept than a level can have rows.
TEST(ReadMapFile, ATallFileIsRefusedWithItsWholeHeight) {
    const std::string header = "t\nterrain 1\nbackground 1\nwater clear\n";
    // The first map line is empty, hence the width of 0 in the message, and each of the million
    // line ends closes one row.
    const std::string bytes = header + std::string(1'000'000, '\n');
    try {
        ReadMapFile(bytes, "newlines.txt");
        ADD_FAILURE() << "not refused";
    } catch (const TMapFileError& error) {
        EXPECT_EQ(error.Kind(), TMapFault::LevelTooLarge);
        EXPECT_STREQ(error.what(),
                     "Cannot use file \"newlines.txt\". Its level of 0 by 1000000 cells is too "
                     "large: the editor takes at most 65535 columns, 65535 rows and 16777216 "
                     "cells");
    }
    std::string tallest = header;
    for (int row = 0; row < 65535; ++row) {
        tallest += "b\n";
    }
    // One column grows to the minimum of 20, and 20 * 65535 = 1,310,700 cells stay under the cell
    // limit, so only the height is at its edge here.
    EXPECT_EQ(ReadMapFile(tallest, "t").Height, 65535);
}

TEST(WriteMapFile, FreshLevelIs1720BytesOfHeaderAndBlankRows) {
    const TLevelGrid level(40, 40);
    const std::string bytes = WriteMapFile(level, TLevelProperties{});
    std::string expected = "\r\nterrain 1\r\nbackground 1\r\nwater clear\r\n";
    for (int row = 0; row < 40; ++row) {
        expected += std::string(40, ' ') + "\r\n";
    }
    // The header takes 2 + 11 + 14 + 13 = 40 bytes and the rows 40 * 42 = 1680, line ends
    // included.
    EXPECT_EQ(bytes.size(), 1720u);
    EXPECT_EQ(bytes, expected);
}

TEST(WriteMapFile, HeaderCarriesChooserPositionsPlusOneAndLowerCaseWater) {
    TLevelProperties properties;
    // The literal is split because the "c" after \xC9 would be read as one more hexadecimal digit.
    properties.Title =
        "Deep \xC9"
        "cho";
    // Position -1 is written as 0 and position 0 as 1.
    properties.Terrain = -1;
    properties.Background = 0;
    properties.WaterType = "Murky";
    properties.Width = 2;
    properties.Height = 1;
    TLevelGrid level = GridOf({"nb"});  // Gem Crate, Wooden Crate
    EXPECT_EQ(WriteMapFile(level, properties),
              "Deep \xC9"
              "cho\r\nterrain 0\r\nbackground 1\r\nwater murky\r\nGb\r\n");
}

TEST(MapFile, AllPositionsAndEmptyCellsSurviveAWriteAndARead) {
    // One column more than the palette leaves an empty cell at the end of the first row and at the
    // start of the second, so a lost trailing space or a shifted row would show.
    TLevelGrid level(PaletteSize + 1, 2);
    for (int position = 0; position < PaletteSize; ++position) {
        level[position][0] = static_cast<TCell>(position);
        level[PaletteSize - position][1] = static_cast<TCell>(position);
    }
    TLevelProperties properties;
    // The leading three bytes are a UTF-8 byte order mark, which must stay part of the title.
    properties.Title = std::string(
        "\xEF\xBB\xBF"
        "Title with bytes \x01\xFF",
        22);
    properties.Width = level.ColumnCount();
    properties.Height = 2;
    const TMapFile map = ReadMapFile(WriteMapFile(level, properties), "round.txt");
    EXPECT_EQ(map.Title, properties.Title);
    EXPECT_EQ(map.TerrainNumber, 1);
    EXPECT_EQ(map.BackgroundNumber, 1);
    EXPECT_EQ(ReadWaterType(map.WaterLine), 0);
    ASSERT_EQ(map.Width, level.ColumnCount());
    ASSERT_EQ(map.Height, 2);
    TLevelGrid decoded(map.Width, map.Height);
    DecodeMapLines(map.MapLines, decoded);
    EXPECT_EQ(decoded, level);
}

TEST(ReadMapFile, SizeComesFromTheFirstMapLineAndTheLineCount) {
    const TMapFile map =
        ReadMapFile("t\nterrain 2\nbackground 1\nwater dark\nbbb\nb\nbbbbb\n\n", "m");
    // The width is that of "bbb", though a later line is longer; the empty last line counts as the
    // fourth row.
    EXPECT_EQ(map.Width, 3);
    EXPECT_EQ(map.Height, 4);
    // The level is wider than the map's 3 columns, so "bbbbb" fills 4 cells: decoding cuts at the
    // level's width and not at map.Width.
    TLevelGrid level(4, 4);
    DecodeMapLines(map.MapLines, level);
    // A short line leaves the rest of its row empty, a long one is cut at the level's width.
    EXPECT_EQ(level, GridOf({"bbb.", "b...", "bbbb", "...."}));
}

// The lines are short enough to sit inside the string objects themselves, where a view kept
// across a copy or a move would point into the old object.
TEST(ReadMapFile, MapLinesReadTheSameInCopiesAndMovesOfTheMap) {
    const std::string bytes = "t\r\nterrain 2\rbackground 1\nwater dark\nbb\r\nb\rbbbb\n\nab";
    // Held by pointer so that the source can be destroyed before its copy and its move are read.
    auto original = std::make_unique<TMapFile>(ReadMapFile(bytes, "m"));
    const TMapFile copied = *original;
    TMapFile moved;
    moved = std::move(*original);
    original.reset();
    // The bytes taken over as they are, and a copy of that map.
    auto taking = std::make_unique<TMapFile>(ReadMapFileFrom(std::string(bytes), "m"));
    const TMapFile taken = *taking;
    taking.reset();
    for (const TMapFile* map : std::initializer_list<const TMapFile*>{&copied, &moved, &taken}) {
        EXPECT_EQ(map->Title, "t");
        EXPECT_EQ(map->TerrainNumber, 2);
        L lines;
        for (std::size_t row = 0; row < map->MapLines.size(); ++row) {
            lines.emplace_back(map->MapLines[row]);
        }
        EXPECT_EQ(lines, L({"bb", "b", "bbbb", "", "ab"}));
        TLevelGrid level(4, 5);
        DecodeMapLines(map->MapLines, level);
        EXPECT_EQ(level, GridOf({"bb..", "b...", "bbbb", "....", ".b.."}));
    }
}

TEST(ReadMapFile, FewerThanFiveLinesIsRefusedWithAMessageNamingTheFile) {
    // The last text has all four header lines and lacks only a map line.
    for (const char* bytes : {"", "title", "t\nterrain 1\nbackground 1\nwater clear\n"}) {
        SCOPED_TRACE(bytes);
        try {
            ReadMapFile(bytes, "/maps/short.txt");
            ADD_FAILURE() << "accepted " << bytes;
        } catch (const TMapFileError& error) {
            EXPECT_EQ(error.Kind(), TMapFault::TooFewLines);
            const std::string message = error.what();
            EXPECT_NE(message.find("\"/maps/short.txt\""), std::string::npos) << message;
            EXPECT_NE(message.find("four header lines and at least one map line"),
                      std::string::npos)
                << message;
        }
    }
}

TEST(ReadMapFile, LevelsPastTheLimitsAreRefused) {
    const std::string header = "t\nterrain 1\nbackground 1\nwater clear\n";
    const std::string tooWide = header + std::string(65536, 'b') + "\n";
    EXPECT_THROW(ReadMapFile(tooWide, "wide"), TMapFileError);
    EXPECT_NO_THROW(ReadMapFile(header + std::string(65535, 'b') + "\n", "wide"));
    std::string tooTall = header;
    for (int row = 0; row < 65536; ++row) {
        tooTall += "\n";
    }
    EXPECT_THROW(ReadMapFile(tooTall, "tall"), TMapFileError);
    // 5000 x 5000 passes 16,777,216 cells even though each side is allowed.
    std::string tooMany = header + std::string(5000, 'b') + "\n";
    // The line end above closes the first row and these add 4999 empty ones: 5000 * 5000 =
    // 25,000,000 cells.
    tooMany += std::string(4999, '\n');
    EXPECT_THROW(ReadMapFile(tooMany, "many"), TMapFileError);
    // 65535 columns of one line count as 20 rows once the level grows to the fields' minimum.
    std::string wideAndGrown = header + std::string(65535, 'b') + "\n";
    EXPECT_NO_THROW(ReadMapFile(wideAndGrown, "ok"));
    // 300 line ends make 300 rows, and 65535 * 300 = 19,660,500 cells pass the limit although each
    // side is allowed.
    EXPECT_THROW(ReadMapFile(header + std::string(65535, 'b') + std::string(300, '\n'), "x"),
                 TMapFileError);
}

// The fields pass any number while the user types, and the level refuses to grow past the
// limits; a save or the text view at such a size must not build gigabytes of spaces.
TEST(MapWriters, RefuseASizeTheReaderWouldRefuse) {
    // The level stays small: the size refused is the one in the properties, which may differ from
    // what the level stores.
    const TLevelGrid level(40, 40);
    struct Size {
        int width, height;
    };
    // The first three break the limit on a side, the last two only the limit on cells.
    for (const Size size : {Size{65536, 40}, Size{40, 65536}, Size{65536, 65536}, Size{5000, 5000},
                            Size{65535, 300}}) {
        TLevelProperties properties;
        properties.Width = size.width;
        properties.Height = size.height;
        EXPECT_THROW(WriteMapFile(level, properties), TMapFileError)
            << size.width << "x" << size.height;
        EXPECT_THROW(FramedMapText(level, properties), TMapFileError)
            << size.width << "x" << size.height;
    }
    TLevelProperties largest;
    largest.Width = 65535;
    largest.Height = 20;
    const TMapFile map = ReadMapFile(WriteMapFile(level, largest), "largest.txt");
    EXPECT_EQ(map.Width, 65535);
    // The last row lies outside the 40 x 40 level, so the writer must have filled it with spaces
    // to the full width.
    EXPECT_EQ(map.MapLines[19], std::string(65535, ' '));
}

// Each would make the file open as another level: the rows shift, or the reading stops.
TEST(WriteMapFile, RefusesAHeaderLineWithALineBreakOrANul) {
    const TLevelGrid level(40, 40);
    struct Case {
        std::string title;
        std::string shown;  // as the message spells it
    };
    // The length in the last case keeps the NUL and the "b" after it, which a plain literal would
    // lose.
    for (const Case& c : {Case{"Cave\nTwo", "Cave\\nTwo"}, Case{"Cave\r\nTwo", "Cave\\r\\nTwo"},
                          Case{"\r", "\\r"}, Case{std::string("a\0b", 3), "a\\0b"}}) {
        TLevelProperties properties;
        properties.Title = c.title;
        try {
            WriteMapFile(level, properties);
            ADD_FAILURE() << "written: " << c.shown;
        } catch (const TMapFileError& error) {
            EXPECT_EQ(error.Kind(), TMapFault::HeaderLineBreak);
            EXPECT_EQ(error.what(), "The header line \"" + c.shown +
                                        "\" cannot be written: a map file's header line may hold "
                                        "no line break and no NUL character");
        }
    }
    TLevelProperties water;
    // The water type goes into a header line too, so it falls under the same rule as the title.
    water.WaterType = "Clear\n";
    EXPECT_THROW(WriteMapFile(level, water), TMapFileError);
    // Every other byte is taken as it stands.
    TLevelProperties other;
    // An int counter, since an 8-bit char could never reach 256 and end the loop.
    for (int c = 1; c < 256; ++c) {
        if (c != '\r' && c != '\n') {
            other.Title += static_cast<char>(c);
        }
    }
    EXPECT_EQ(ReadMapFile(WriteMapFile(level, other), "t").Title, other.Title);
}

TEST(ReadWaterType, NamesOneOfTheThreeInAnyCase) {
    EXPECT_EQ(ReadWaterType("water clear"), 0);
    EXPECT_EQ(ReadWaterType("WATER Murky"), 1);
    EXPECT_EQ(ReadWaterType("water dark"), 2);
    // The name must follow one space and match to its end; unlike the header numbers, a second
    // space is not skipped.
    for (const char* other : {"water", "water  dark", "water dark ", "water deep", "", "dark"}) {
        EXPECT_EQ(ReadWaterType(other), std::nullopt) << other;
    }
}

}  // namespace
}  // namespace lodeforge

namespace lodeforge {
namespace {

// The size of the map lines beside the size the loaded level must have.
struct LoadedSizeCase {
    int width, height;  // of the map lines
    int columns, rows;  // of the loaded level
};

void PrintTo(const LoadedSizeCase& c, std::ostream* out) {
    *out << c.width << " x " << c.height << " map lines load as " << c.columns << " x " << c.rows;
}

class LoadedLevelSize : public ::testing::TestWithParam<LoadedSizeCase> {};

TEST_P(LoadedLevelSize, GrowsToTheFieldsButKeepsWiderMaps) {
    const auto& c = GetParam();
    // Built by hand, without ReadMapFile, so Width, Height and the lines have to be kept in step
    // here.
    TMapFile map;
    map.Width = c.width;
    map.Height = c.height;
    for (int row = 0; row < c.height; ++row) {
        map.MapLines.Append(std::string(c.width, 'b'));
    }
    const TLevelGrid level = LoadedLevel(map);
    EXPECT_EQ(level.ColumnCount(), c.columns);
    EXPECT_EQ(level.StoredHeight(), c.rows);
    // 'b' decodes to cell 1; with no columns in the map the cell comes from growing the level and
    // is empty.
    EXPECT_EQ(level[0][0], c.width > 0 ? 1 : EmptyCell);
}

// Each side grows to at least 20 by itself: 15 x 10 becomes 20 x 20, while 1200 x 2 keeps its
// columns and gets 20 rows.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadedLevelSize,
    ::testing::Values(LoadedSizeCase{30, 25, 30, 25}, LoadedSizeCase{15, 10, 20, 20},
                      LoadedSizeCase{0, 3, 20, 20}, LoadedSizeCase{1200, 2, 1200, 20}),
    [](const auto& info) {
        // gtest takes only letters, digits and underscores in these names, and each must be
        // unique, hence "Map30x25".
        const LoadedSizeCase& c = info.param;
        return "Map" + std::to_string(c.width) + "x" + std::to_string(c.height);
    });

}  // namespace
}  // namespace lodeforge
