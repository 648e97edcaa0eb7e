#pragma once

#include <string>
#include <vector>

#include "document/LevelGrid.h"
#include "document/LevelProperties.h"

namespace lodeforge {

// The level as text for people to read: the map file's four header lines, then the rows inside
// a frame of "x" characters, 4 + Height + 2 lines in all. Throws TMapFileError for a size past
// the editor's limits.
std::vector<std::string> FramedMapText(const TLevelGrid& level, const TLevelProperties& properties);

// The framed text's lines after the header (the frame's top, the rows, the frame's bottom) in
// one string, each line but the last ended by "\n". Every character of it is a map character
// or the frame's "x", so it is ASCII. Throws as FramedMapText does.
std::string FramedMapRows(const TLevelGrid& level, const TLevelProperties& properties);

}  // namespace lodeforge
