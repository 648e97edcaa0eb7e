#include "mapformat/FramedMapText.h"

#include <algorithm>

#include "mapformat/MapFile.h"

namespace lodeforge {

std::vector<std::string> FramedMapText(const TLevelGrid& level,
                                       const TLevelProperties& properties) {
    std::vector<std::string> lines = MapHeaderLines(properties);
    const int height = std::max(properties.Height, 0);
    lines.reserve(lines.size() + static_cast<std::size_t>(height) + 2);
    const std::string border(static_cast<std::size_t>(std::max(properties.Width, 0)) + 2, 'x');
    lines.push_back(border);
    for (int row = 0; row < height; ++row) {
        lines.push_back('x' + MapRowText(level, row, properties.Width) + 'x');
    }
    lines.push_back(border);
    return lines;
}

}  // namespace lodeforge
