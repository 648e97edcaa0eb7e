#pragma once

// The header lines of a level as diff and merge compare them: the four lines as the editor's
// Save writes them, then the width and the height.

#include <array>
#include <string>
#include <string_view>

#include "document/LevelProperties.h"
#include "mapformat/MapFile.h"
#include "mapformat/TitleText.h"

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
    if (line == 0) {
        return properties.Title;
    }
    // The other lines are made without a copy of the title, which may be as large as the file.
    return MapHeaderLines(TitleLessHeader(properties))[line];
}

// The text of header line `line` as the tool prints it: the title in double quotes, its
// Windows-1252 bytes as the characters the editor shows, in UTF-8; the others as they stand.
inline std::string ShownHeaderText(std::size_t line, const std::string& text) {
    if (line != 0) {
        return text;
    }
    std::string shown = "\"";
    for (const char16_t c : TitleText(text)) {
        // Windows-1252's characters all lie below U+10000: one to three bytes each.
        if (c < 0x80) {
            shown += static_cast<char>(c);
        } else if (c < 0x800) {
            shown += static_cast<char>(0xC0 | (c >> 6));
            shown += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            shown += static_cast<char>(0xE0 | (c >> 12));
            shown += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            shown += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return shown + "\"";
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
