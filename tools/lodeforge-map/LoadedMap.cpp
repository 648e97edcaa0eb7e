/*
 * Turns a parsed map file into the level and property values an editor window would show, starting
 * from default properties and replacing those that the file settles.
 */
#include "LoadedMap.h"

#include <string>

namespace lodeforge {

TLoadedMap LoadLikeEditor(const TMapFile& map) {
    TLoadedMap loaded{LoadedLevel(map), TLevelProperties{}};
    TLevelProperties& properties = loaded.Properties;
    properties.Title = map.Title;
    if (map.TerrainNumber) {
        properties.Terrain = ChooserPosition(*map.TerrainNumber, TerrainTypeCount);
    }
    if (map.BackgroundNumber) {
        properties.Background = ChooserPosition(*map.BackgroundNumber, BackgroundTypeCount);
    }
    // Tests whether a type was found, not whether its index is non-zero, so index 0 counts.
    if (const std::optional<int> water = ReadWaterType(map.WaterLine)) {
        properties.WaterType = std::string(WaterTypes[static_cast<std::size_t>(*water)]);
    }
    properties.Width = FieldValue(map.Width);
    properties.Height = FieldValue(map.Height);
    return loaded;
}

}  // namespace lodeforge
