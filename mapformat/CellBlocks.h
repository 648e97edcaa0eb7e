#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "document/Palette.h"

namespace lodeforge {

// The level keeps its cells column by column and a map file runs row by row, so writing and
// reading the rows turns squares of 16 x 16 cells around. These are the paths this processor can
// do it for a whole square at once; Plain does one cell at a time and runs everywhere, and
// every path gives the same bytes.
enum class TCellBlockPath {
    Plain,
    Sse2,   // the turn in vector registers, the table looked up one byte at a time
    Ssse3,  // the table looked up in vector registers as well, 16 bytes at a time
    Vbmi,   // the table looked up 64 bytes at a time (AVX-512 byte permutes)
};

// The paths this processor runs (Plain alone where the plain ways are asked for, SpeedPaths.h),
// Plain first and the one the reader and writer use last.
std::vector<TCellBlockPath> CellBlockPaths();

// The path the reader and writer use.
TCellBlockPath FastestCellBlockPath();

inline constexpr int CellBlockSide = 16;

// Writes the map characters of a square (a way other than Plain: the plain way writes the rows
// cell by cell, WriteMapRows): column j's 16 cells from columns[j] on become byte j
// of the 16 rows, row i written from text + i * pitch on.
void WriteCellBlock(TCellBlockPath speedPath, const TCell* const* columns, char* text,
                    std::size_t pitch);

// The other way round: line i's 16 characters from lines[i] on become cell i of the 16
// columns, column j written from columns[j] on.
void ReadCellBlock(TCellBlockPath speedPath, const char* const* lines, TCell* const* columns);

// Squares stacked down the same 16 columns: square s reads lines[16 s] to lines[16 s + 15],
// each from `offset` characters on, and writes cells 16 s to 16 s + 15 of each column.
void ReadCellBlocks(TCellBlockPath speedPath, const char* const* lines, int squares,
                    std::size_t offset, TCell* const* columns);

// The same for a square the lines fill in part: line i gives its first counts[i] characters
// (0 to 16) and only those are read, and only the cells they give are written, the others
// keeping what they held. A line of no characters is not read at all, nor written a column
// that no line reaches.
void ReadCellBlockPart(TCellBlockPath speedPath, const char* const* lines,
                       const std::uint8_t* counts, TCell* const* columns);

}  // namespace lodeforge
