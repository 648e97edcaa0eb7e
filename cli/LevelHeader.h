#pragma once

// The header lines of a level as diff and merge compare them: the four lines as the editor's
// Save writes them, then the width and the height.

#include <array>
#include <string>
#include <string_view>

#include "document/LevelProperties.h"
#include "mapformat/MapFile.h"

namespace lodeforge {

inline constexpr std::array<std::string_view, 6> HeaderNames{"title", "terrain", "background",
                                                             "water", "width",   "height"};

// Header line `line` (an index into HeaderNames) as Save writes it; the width and height as
// their numbers.
inline std::string HeaderText(const TLevelProperties& properties, std::size_t line) {
    if (line == 4) {
        return std::to_string(properties.Width);
    }
    if (line == 5) {
        return std::to_string(properties.Height);
    }
    return MapHeaderLines(properties)[line];
}

// Header line `line` of `from` put into `to`.
inline void CopyHeaderLine(const TLevelProperties& from, TLevelProperties& to, std::size_t line) {
    switch (line) {
        case 0:
            to.Title = from.Title;
            break;
        case 1:
            to.Terrain = from.Terrain;
            break;
        case 2:
            to.Background = from.Background;
            break;
        case 3:
            to.WaterType = from.WaterType;
            break;
        case 4:
            to.Width = from.Width;
            break;
        default:
            to.Height = from.Height;
            break;
    }
}

}  // namespace lodeforge
