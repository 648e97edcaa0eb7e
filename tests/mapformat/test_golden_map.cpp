// A map file with every map character, each on a row of its own (tests/golden/every-tile.txt),
// and beside it the tile the game reads for each and the character a save writes back
// (every-tile.tiles), kept apart from the tables the code holds: a swapped pair of characters
// in the tables reads and writes consistently, and only this file tells it from the game's.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "document/Palette.h"
#include "mapformat/MapFile.h"

namespace lodeforge {
namespace {

std::string GoldenFile(const std::string& name) {
    std::ifstream file(std::string(LODEFORGE_GOLDEN_DIR) + "/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

struct TGoldenRow {
    char MapChar;
    char Written;  // ' ' for an empty cell
    std::string Tile;
};

std::vector<TGoldenRow> GoldenRows() {
    std::vector<TGoldenRow> rows;
    std::istringstream lines(GoldenFile("every-tile.tiles"));
    std::string line;
    while (std::getline(lines, line) && !line.empty()) {
    }  // the words before the rows
    while (std::getline(lines, line)) {
        // "C W Name of the tile": the character, the written character ("-": a space), the tile.
        rows.push_back({line[0], line[2] == '-' ? ' ' : line[2], line.substr(4)});
    }
    return rows;
}

TEST(GoldenMap, EveryMapCharacterReadsAsTheGamesTileAndWritesBackAsTheGameWrites) {
    const std::vector<TGoldenRow> golden = GoldenRows();
    ASSERT_EQ(golden.size(), 41U);
    const std::string bytes = GoldenFile("every-tile.txt");
    const TMapFile map = ReadMapFile(bytes, "every-tile.txt");
    ASSERT_EQ(map.Title, "Every tile");
    ASSERT_EQ(map.Width, 1);
    ASSERT_EQ(map.Height, static_cast<int>(golden.size()));
    const TLevelGrid level = LoadedLevel(map);
    std::string expected = "Every tile\r\nterrain 1\r\nbackground 1\r\nwater clear\r\n";
    for (std::size_t row = 0; row < golden.size(); ++row) {
        const TGoldenRow& want = golden[row];
        EXPECT_EQ(CellName(level[0][static_cast<int>(row)]), want.Tile)
            << "row " << row + 1 << ", map character " << want.MapChar;
        expected += want.Written;
        expected += "\r\n";
    }
    TLevelProperties properties;
    properties.Title = map.Title;
    properties.Width = map.Width;
    properties.Height = map.Height;
    EXPECT_EQ(WriteMapFile(level, properties), expected);
}

// Every tile the palette offers is in the golden file, and is written with its own character.
TEST(GoldenMap, EveryTileOfThePaletteHasACharacterOfItsOwn) {
    const std::vector<TGoldenRow> golden = GoldenRows();
    for (int position = 0; position < PaletteSize; ++position) {
        int written = 0;
        for (const TGoldenRow& row : golden) {
            written += row.Tile == CellName(position) && row.Written == row.MapChar ? 1 : 0;
        }
        EXPECT_EQ(written, 1) << CellName(position);
    }
}

}  // namespace
}  // namespace lodeforge
