#pragma once

#include "document/LevelGrid.h"
#include "mapformat/LevelProperties.h"
#include "mapformat/MapFile.h"

namespace lodeforge {

// What a fresh editor window holds after opening a map file: the level and the properties as
// its fields then show them.
struct TLoadedMap {
    TLevelGrid Level;
    TLevelProperties Properties;
};

// Applies a read map file the way the editor's Open does to a fresh window: an unreadable
// terrain or background number keeps the first entry, one out of range leaves none chosen; the
// water type comes from the fourth line when it names one and stays "Clear" otherwise; width
// and height are what the fields show.
TLoadedMap LoadLikeEditor(const TMapFile& map);

}  // namespace lodeforge
