#pragma once

#include <array>
#include <cstdint>

#include "document/Palette.h"

namespace lodeforge {

// One row of the code table: a map character and the tag it stands for (-1: no tile).
struct TTileCode {
    char MapChar;
    std::int8_t Tag;
};

inline constexpr int TileCodeCount = 41;

// The order matters: look-ups take the first matching row, so tag 13 is written as "G" and
// "!" is only ever read.
inline constexpr std::array<TTileCode, TileCodeCount> TileCodes{{
    {'x', 0},  {'z', 21}, {'[', 9},  {'=', 10}, {']', 11}, {'"', 17}, {'m', 20},
    {'w', 19}, {'o', 18}, {'/', 7},  {'|', 8},  {'<', 4},  {'>', 6},  {'^', 3},
    {'V', 5},  {'(', 34}, {')', 36}, {'n', 33}, {'u', 35}, {'b', 1},  {'K', 2},
    {'L', 12}, {'G', 13}, {'+', 16}, {'#', 22}, {'D', 23}, {'~', 32}, {'.', 30},
    {'t', 31}, {'!', 13}, {'@', 14}, {'0', -1}, {'1', 25}, {'2', 26}, {'3', 27},
    {'4', 28}, {'5', 29}, {'6', -1}, {'7', -1}, {'8', -1}, {'9', -1},
}};

// Row of the first code with this character, or -1.
constexpr int CodeIndexOfChar(char ch) {
    for (int row = 0; row < TileCodeCount; ++row) {
        if (TileCodes[row].MapChar == ch) {
            return row;
        }
    }
    return -1;
}

// Row of the first code whose tag, read as a signed byte, equals `tag`, or -1. A stored 255
// reads as -1, so 255 itself is never found.
constexpr int CodeIndexOfTag(int tag) {
    for (int row = 0; row < TileCodeCount; ++row) {
        if (TileCodes[row].Tag == tag) {
            return row;
        }
    }
    return -1;
}

// The character the writers put for a cell value: a space for an empty cell.
constexpr char MapCharOfPositionScan(TCell cell) {
    if (IsEmptyCell(cell)) {
        return ' ';
    }
    const int row = CodeIndexOfTag(Palette[cell].Tag);
    return row < 0 ? ' ' : TileCodes[row].MapChar;
}

// The cell value the reader stores for a character: a palette position, or EmptyCell.
constexpr TCell PositionOfMapCharScan(char ch) {
    const int row = CodeIndexOfChar(ch);
    if (row < 0) {
        return EmptyCell;
    }
    const int position = PositionOfTag(TileCodes[row].Tag);
    return position < 0 ? EmptyCell : static_cast<TCell>(position);
}

namespace detail {

// The two mappings above, precomputed for every byte and every cell value so that a large map
// reads and writes with one table look-up per cell.
constexpr std::array<char, 256> BuildMapCharTable() {
    std::array<char, 256> table{};
    for (int byte = 0; byte < 256; ++byte) {
        const auto cell = static_cast<TCell>(static_cast<std::uint8_t>(byte));
        table[byte] = (cell >= PaletteSize) ? ' ' : MapCharOfPositionScan(cell);
    }
    return table;
}

constexpr std::array<TCell, 256> BuildPositionTable() {
    std::array<TCell, 256> table{};
    for (int byte = 0; byte < 256; ++byte) {
        table[byte] = PositionOfMapCharScan(static_cast<char>(byte));
    }
    return table;
}

inline constexpr std::array<char, 256> MapCharTable = BuildMapCharTable();
inline constexpr std::array<TCell, 256> PositionTable = BuildPositionTable();

}  // namespace detail

inline char MapCharOfPosition(TCell cell) {
    return detail::MapCharTable[static_cast<std::uint8_t>(cell)];
}

inline TCell PositionOfMapChar(char ch) {
    return detail::PositionTable[static_cast<std::uint8_t>(ch)];
}

}  // namespace lodeforge
