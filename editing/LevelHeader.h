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

// The map file's header lines (MapFile.h's THeaderLine, in its order), then the width and the
// height.
inline constexpr std::array<std::string_view, HeaderLineCount + 2> HeaderNames{
    "title", "terrain", "background", "water", "width", "height"};
inline constexpr std::size_t WidthLine = HeaderLineCount;
inline constexpr std::size_t HeightLine = HeaderLineCount + 1;
static_assert(HeaderNames[static_cast<std::size_t>(THeaderLine::Title)] == "title" &&
              HeaderNames[static_cast<std::size_t>(THeaderLine::Water)] == "water" &&
              HeaderNames[WidthLine] == "width" && HeaderNames[HeightLine] == "height");

// Header line `line` (an index into HeaderNames) as Save writes it; the width and height as
// their numbers.
inline std::string HeaderText(const TLevelProperties& properties, std::size_t line) {
    if (line == WidthLine) {
        return std::to_string(properties.Width);
    }
    if (line == HeightLine) {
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
    if (line != static_cast<std::size_t>(THeaderLine::Title)) {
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
    if (line == WidthLine) {
        to.Width = from.Width;
        return;
    }
    if (line == HeightLine) {
        to.Height = from.Height;
        return;
    }
    switch (static_cast<THeaderLine>(line)) {
        case THeaderLine::Title:
            to.Title = from.Title;
            break;
        case THeaderLine::Terrain:
            to.Terrain = from.Terrain;
            break;
        case THeaderLine::Background:
            to.Background = from.Background;
            break;
        case THeaderLine::Water:
            to.WaterType = from.WaterType;
            break;
    }
}

}  // namespace lodeforge
