#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace lodeforge {

// The level's properties besides its cells, as the properties panel holds them.
struct TLevelProperties {
    std::string Title;                // bytes, one per character, written as they stand
    int Terrain = 0;                  // terrain chooser position 0 to 3, -1 when none
    int Background = 0;               // background chooser position 0, -1 when none
    std::string WaterType = "Clear";  // the water chooser's caption
    int Width = 40;
    int Height = 40;
};

// The width and height fields' range.
inline constexpr int MinLevelSide = 20;
inline constexpr int MaxLevelSide = 1000;

// The value a width or height field shows for a number set into it.
inline constexpr int FieldValue(int value) {
    return value < MinLevelSide ? MinLevelSide : value > MaxLevelSide ? MaxLevelSide : value;
}

// Entries of the terrain and background choosers.
inline constexpr int TerrainTypeCount = 4;
inline constexpr int BackgroundTypeCount = 1;

// The chooser position a map file's header number selects: number - 1, or -1 (none) outside
// 1..count.
constexpr int ChooserPosition(std::int32_t number, int count) {
    return number >= 1 && number <= count ? static_cast<int>(number) - 1 : -1;
}

// The water chooser's captions, in chooser order.
inline constexpr std::array<std::string_view, 3> WaterTypes{"Clear", "Murky", "Dark"};

}  // namespace lodeforge
