#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "mapformat/CellBlocks.h"
#include "mapformat/MapFile.h"

namespace lodeforge {
namespace {

const char* PathName(TCellBlockPath speedPath) {
    switch (speedPath) {
        case TCellBlockPath::Plain:
            return "plain";
        case TCellBlockPath::Sse2:
            return "sse2";
        case TCellBlockPath::Ssse3:
            return "ssse3";
        case TCellBlockPath::Vbmi:
            return "avx512vbmi";
    }
    return "?";
}

// Sizes around the 16-cell squares, with `ragged` columns or lines a few cells short (or, for
// lines, long) here and there, or with every line's length its own.
struct TBlockCase {
    int Width;
    int Height;
    bool Ragged;
    bool EveryLineRagged = false;
};

const TBlockCase BlockCases[] = {
    {1, 1, false},   {15, 17, false},       {16, 16, false},      {17, 33, false},
    {33, 16, false}, {48, 47, false},       {64, 64, true},       {50, 70, true},
    {129, 40, true}, {100, 75, true, true}, {7, 140, true, true},
};

// Every byte value a cell can hold, in random order, so the tables are read at every entry.
TLevelGrid RandomLevel(const TBlockCase& shape, std::mt19937& random) {
    TLevelGrid level(shape.Width, shape.Height);
    for (int column = 0; column < shape.Width; ++column) {
        TLevelGrid::TColumn& cells = level[column];
        for (TCell& cell : cells) {
            cell = static_cast<TCell>(random() % 256);
        }
        if (shape.Ragged && column % 7 == 3) {
            cells.resize(random() % static_cast<unsigned>(shape.Height));
        }
    }
    return level;
}

TEST(CellBlocks, EveryWayWritesTheRowsThePlainWayWrites) {
    std::mt19937 random(5);
    for (const TBlockCase& shape : BlockCases) {
        const TLevelGrid level = RandomLevel(shape, random);
        // Wider than the stored columns and with bytes between the rows that are not written.
        const int width = shape.Width + 3;
        const std::size_t pitch = static_cast<std::size_t>(width) + 5;
        const auto written = [&](TCellBlockPath speedPath) {
            std::string text(pitch * static_cast<std::size_t>(shape.Height), '\x01');
            WriteMapRows(level, shape.Height, width, text.data(), pitch, speedPath);
            return text;
        };
        const std::string plain = written(TCellBlockPath::Plain);
        for (const TCellBlockPath speedPath : CellBlockPaths()) {
            EXPECT_EQ(written(speedPath), plain)
                << PathName(speedPath) << " at " << shape.Width << " x " << shape.Height;
        }
    }
}

TEST(CellBlocks, EveryWayReadsTheLinesThePlainWayReads) {
    std::mt19937 random(7);
    for (const TBlockCase& shape : BlockCases) {
        // Every byte value as a character, map characters most often.
        const std::string mapChars = "xz[=]\"mwo/|<>^V()nubKLG+#D~.t!@0123456789 ";
        TMapLines lines;
        for (int row = 0; row < shape.Height; ++row) {
            int length = shape.Width;
            if (shape.Ragged && (row % 5 == 2 || shape.EveryLineRagged)) {
                length = static_cast<int>(random() % static_cast<unsigned>(shape.Width + 20));
            }
            std::string line(static_cast<std::size_t>(length), ' ');
            for (char& c : line) {
                c = random() % 3 == 0 ? static_cast<char>(random() % 256)
                                      : mapChars[random() % mapChars.size()];
            }
            lines.Append(line);
        }
        const auto read = [&](TCellBlockPath speedPath) {
            // Cells no line reaches keep what they held.
            TLevelGrid level(shape.Width, shape.Height, TCell{7});
            DecodeMapLines(lines, level, speedPath);
            return level;
        };
        const TLevelGrid plain = read(TCellBlockPath::Plain);
        for (const TCellBlockPath speedPath : CellBlockPaths()) {
            EXPECT_EQ(read(speedPath), plain)
                << PathName(speedPath) << " at " << shape.Width << " x " << shape.Height;
        }
    }
}

TEST(LoadLevel, RefillingALevelOfTheSameShapeLoadsWhatAFreshLevelLoads) {
    // Short and long lines, and fewer lines than the level's rows: the cells they leave out
    // are emptied, whatever the level held.
    TMapLines lines;
    for (const std::string& line : {std::string(40, 'x'), std::string(12, 'b'),
                                    std::string(55, 'K'), std::string(), std::string(40, 'G')}) {
        lines.Append(line);
    }
    TMapFile map;
    map.Width = 40;
    map.Height = 5;
    map.MapLines = lines;
    const TLevelGrid fresh = LoadedLevel(map);
    TLevelGrid level(fresh.ColumnCount(), fresh.StoredHeight(), TCell{3});
    LoadLevel(map, level);
    EXPECT_EQ(level, fresh);
    EXPECT_EQ(level[20][1], EmptyCell);
    EXPECT_EQ(level[20][fresh.StoredHeight() - 1], EmptyCell);
}

}  // namespace
}  // namespace lodeforge
