#include "mapformat/FramedMapText.h"

#include <algorithm>

#include "mapformat/MapFile.h"

namespace lodeforge {

namespace {

// The length of a framed line and its "\n".
std::size_t FramedPitch(const TLevelProperties& properties) {
    return static_cast<std::size_t>(std::max(properties.Width, 0)) + 3;
}

}  // namespace

std::string FramedMapRows(const TLevelGrid& level, const TLevelProperties& properties) {
    CheckWritableSize(properties);
    const int height = std::max(properties.Height, 0);
    const std::size_t pitch = FramedPitch(properties);
    // Every row line is the map file's row between two frame characters; the rows are written
    // all at once, which reads the level's columns front to back.
    std::string text(pitch * (static_cast<std::size_t>(height) + 2) - 1, 'x');
    for (std::size_t end = pitch - 1; end < text.size(); end += pitch) {
        text[end] = '\n';
    }
    WriteMapRows(level, height, properties.Width, text.data() + pitch + 1, pitch);
    return text;
}

std::vector<std::string> FramedMapText(const TLevelGrid& level,
                                       const TLevelProperties& properties) {
    const std::string rows = FramedMapRows(level, properties);
    std::vector<std::string> lines = MapHeaderLines(properties);
    const std::size_t pitch = FramedPitch(properties);
    lines.reserve(lines.size() + rows.size() / pitch + 1);
    for (std::size_t start = 0; start < rows.size(); start += pitch) {
        lines.emplace_back(rows, start, pitch - 1);
    }
    return lines;
}

}  // namespace lodeforge
