#include "mapformat/FramedMapText.h"

#include <algorithm>

#include "mapformat/MapFile.h"

namespace lodeforge {

std::vector<std::string> FramedMapText(const TLevelGrid& level,
                                       const TLevelProperties& properties) {
    CheckWritableSize(properties);
    std::vector<std::string> lines = MapHeaderLines(properties);
    const int height = std::max(properties.Height, 0);
    lines.reserve(lines.size() + static_cast<std::size_t>(height) + 2);
    const std::size_t pitch = static_cast<std::size_t>(std::max(properties.Width, 0)) + 2;
    const std::string border(pitch, 'x');
    lines.push_back(border);
    // Every row line is the map file's row between two frame characters; the rows are written
    // all at once, which reads the level's columns front to back.
    std::string rows(pitch * static_cast<std::size_t>(height), 'x');
    WriteMapRows(level, height, properties.Width, rows.data() + 1, pitch);
    for (int row = 0; row < height; ++row) {
        lines.emplace_back(rows, static_cast<std::size_t>(row) * pitch, pitch);
    }
    lines.push_back(border);
    return lines;
}

}  // namespace lodeforge
