#pragma once

#include <array>
#include <string>
#include <string_view>

namespace lodeforge {

// The level's properties besides its cells, as the properties panel holds them.
struct TLevelProperties {
    std::string Title;          // bytes, one per character, written as they stand
    int Terrain = 0;            // terrain chooser position 0 to 3, -1 when none
    int Background = 0;         // background chooser position 0, -1 when none
    std::string WaterType = "Clear";  // the water chooser's caption
    int Width = 40;
    int Height = 40;
};

// The water chooser's captions, in chooser order.
inline constexpr std::array<std::string_view, 3> WaterTypes{"Clear", "Murky", "Dark"};

}  // namespace lodeforge
