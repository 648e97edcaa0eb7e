#pragma once

#include <string>

#include "document/LevelGrid.h"

namespace lodeforge::bench {

// The level sides every size-dependent benchmark runs at.
inline constexpr int SmallSide = 100;
inline constexpr int MediumSide = 300;
inline constexpr int LargeSide = 1000;

// A side x side level drawn from a fixed seed: every palette position and about one empty cell
// in five, scattered evenly, so single-instance tiles occur many times over.
TLevelGrid BenchLevel(int side);

// The bytes of a map file drawn from a fixed seed: the four header lines and `side` map lines
// ended by CR LF. The first map line is `side` characters long, so it sets the width; the
// others are ragged, up to a tenth shorter or longer. The characters are all 41 of the tile
// code table, spaces, and a few that stand for no tile.
std::string BenchMapFile(int side);

// A map file of `side` full-length rows in which every cell holds a tile, all palette positions
// in turn: what a view filled with tiles shows.
std::string TilesOnlyMapFile(int side);

}  // namespace lodeforge::bench
