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

}  // namespace lodeforge
