#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace lodeforge {

inline constexpr int PaletteSize = 34;

// A cell stores a palette position (0 to 33) or EmptyCell. Any other value (negative, or past
// the palette) counts as empty, so no cell that IsEmptyCell passes indexes past a table of
// PaletteSize rows (TileIndex).
using TCell = std::int8_t;
inline constexpr TCell EmptyCell = -1;
inline constexpr bool IsEmptyCell(TCell value) {
    return value < 0 || value >= PaletteSize;
}

// The row of a table of PaletteSize rows (the palette, tile counts) for a cell that holds a
// tile, IsEmptyCell(cell) being false.
inline constexpr std::size_t TileIndex(TCell cell) {
    return static_cast<std::uint8_t>(cell);
}

// One kind of tile: its caption, its picture, its tag (its identity in map files, which the
// code table gives a map character; it is not the position) and whether a level holds it at
// most once.
struct TPaletteEntry {
    std::string_view Text;
    int ImageIndex;
    int Tag;
    bool OncePerLevel = false;
};

// The palette in the order the list shows it; a cell value indexes it.
inline constexpr std::array<TPaletteEntry, PaletteSize> Palette{{
    {"Terrain", 0, 0},
    {"Wooden Crate", 10, 1},
    {"Steel Crate", 4, 2},
    {"Arrow Up", 6, 3},
    {"Arrow Left", 7, 4},
    {"Arrow Down", 8, 5},
    {"Arrow Right", 9, 6},
    {"Dynamite Crate", 25, 7},
    {"Steel Dynamite Crate", 5, 8},
    {"Platform Left", 1, 9},
    {"Platform Middle", 2, 10},
    {"Platform Right", 3, 11},
    {"Heart Crate", 11, 12, true},
    {"Gem Crate", 12, 13, true},
    {"Treasure", 15, 16},
    {"Ladder", 16, 17},
    {"Boulder", 17, 18},
    {"Stalactite", 18, 19},
    {"Stalacmite", 19, 20},
    {"Secret", 20, 21},
    {"Starting Position", 21, 22},
    {"Door", 22, 23},
    {"Enemy 1", 33, 25, true},
    {"Enemy 2", 34, 26, true},
    {"Enemy 3", 35, 27},
    {"Enemy 4", 36, 28},
    {"Enemy 5", 37, 29},
    {"Air Pocket", 30, 30},
    {"Water Start", 32, 31},
    {"Water Level", 31, 32},
    {"Tutorial Up", 28, 33},
    {"Tutorial Left", 29, 34},
    {"Tutorial Down", 26, 35},
    {"Tutorial Right", 27, 36},
}};

// The word for an empty cell wherever a cell is named: the status bar, the accessible names, the
// history, the map tool's reports.
inline constexpr std::string_view EmptyCellName = "empty";

// What a palette position (a cell value) holds, by name: its tile's caption as the palette
// lists it, or EmptyCellName for an empty cell or any value outside the palette.
constexpr std::string_view CellName(int position) {
    return position < 0 || position >= PaletteSize
               ? EmptyCellName
               : Palette[static_cast<std::size_t>(position)].Text;
}

// Number of pictures in the tile image list; the palette uses 34 of them.
inline constexpr int TilePictureCount = 38;

// The position of the entry bearing `tag`, or -1 when no entry bears it.
constexpr int PositionOfTag(int tag) {
    for (int position = 0; position < PaletteSize; ++position) {
        if (Palette[position].Tag == tag) {
            return position;
        }
    }
    return -1;
}

// The position of the entry named `text`. Evaluated while compiling: a name that is not in the
// palette stops the build.
consteval int PositionOfTile(std::string_view text) {
    for (int position = 0; position < PaletteSize; ++position) {
        if (Palette[position].Text == text) {
            return position;
        }
    }
    throw "no tile of that name in the palette";
}

// Positions that the editor's rules, the tools and the tests name.
namespace tile {
inline constexpr int Terrain = PositionOfTile("Terrain");
inline constexpr int WoodenCrate = PositionOfTile("Wooden Crate");
inline constexpr int SteelCrate = PositionOfTile("Steel Crate");
inline constexpr int PlatformMiddle = PositionOfTile("Platform Middle");
inline constexpr int HeartCrate = PositionOfTile("Heart Crate");
inline constexpr int GemCrate = PositionOfTile("Gem Crate");
inline constexpr int Treasure = PositionOfTile("Treasure");
inline constexpr int Secret = PositionOfTile("Secret");
inline constexpr int Enemy1 = PositionOfTile("Enemy 1");
inline constexpr int Enemy2 = PositionOfTile("Enemy 2");
inline constexpr int Enemy5 = PositionOfTile("Enemy 5");
inline constexpr int TutorialRight = PositionOfTile("Tutorial Right");
}  // namespace tile

// Whether `position` is a tile a level holds at most once (its palette row says so); -1
// (nothing chosen) and any other out-of-range value are never one.
constexpr bool IsSingleInstanceTile(int position) {
    return position >= 0 && position < PaletteSize &&
           Palette[static_cast<std::size_t>(position)].OncePerLevel;
}

namespace detail {
constexpr std::size_t SingleInstanceCount() {
    std::size_t count = 0;
    for (const TPaletteEntry& entry : Palette) {
        count += entry.OncePerLevel ? 1 : 0;
    }
    return count;
}
}  // namespace detail

// Tiles a level holds at most once, in palette order: placing one removes every other copy.
inline constexpr std::array<int, detail::SingleInstanceCount()> SingleInstanceTiles = [] {
    std::array<int, detail::SingleInstanceCount()> tiles{};
    std::size_t next = 0;
    for (int position = 0; position < PaletteSize; ++position) {
        if (IsSingleInstanceTile(position)) {
            tiles[next++] = position;
        }
    }
    return tiles;
}();

}  // namespace lodeforge
