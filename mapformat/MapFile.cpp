#include "mapformat/MapFile.h"

#include <algorithm>
#include <cstring>

#include "common/IntegerText.h"
#include "mapformat/TileCodes.h"

namespace lodeforge {

namespace {

std::string LowerAscii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

}  // namespace

std::vector<std::string_view> SplitMapLines(std::string_view bytes) {
    if (const void* nul = std::memchr(bytes.data(), '\0', bytes.size())) {
        bytes = bytes.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - bytes.data()));
    }
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t end = bytes.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.push_back(bytes.substr(start));
            break;
        }
        lines.push_back(bytes.substr(start, end - start));
        start = end + 1;
        if (bytes[end] == '\r' && start < bytes.size() && bytes[start] == '\n') {
            ++start;
        }
    }
    return lines;
}

std::optional<std::int32_t> ReadHeaderNumber(std::string_view line) {
    const std::size_t space = line.find(' ');
    return ParseInteger(space == std::string_view::npos ? line : line.substr(space + 1));
}

std::optional<int> ReadWaterType(std::string_view line) {
    const std::string lower = LowerAscii(line);
    for (std::size_t i = 0; i < WaterTypes.size(); ++i) {
        if (lower == "water " + LowerAscii(WaterTypes[i])) {
            return static_cast<int>(i);
        }
    }
    return std::nullopt;
}

std::vector<std::string> MapHeaderLines(const TLevelProperties& properties) {
    return {properties.Title, "terrain " + std::to_string(properties.Terrain + 1),
            "background " + std::to_string(properties.Background + 1),
            "water " + LowerAscii(properties.WaterType)};
}

std::string MapRowText(const TLevelGrid& level, int row, int width) {
    std::string text(static_cast<std::size_t>(std::max(width, 0)), ' ');
    const int stored = std::min(width, level.ColumnCount());
    for (int column = 0; column < stored; ++column) {
        const auto& cells = level[column];
        if (row >= 0 && static_cast<std::size_t>(row) < cells.size()) {
            text[static_cast<std::size_t>(column)] = MapCharOfPosition(cells[row]);
        }
    }
    return text;
}

std::string WriteMapFile(const TLevelGrid& level, const TLevelProperties& properties) {
    std::string bytes;
    const std::size_t width = static_cast<std::size_t>(std::max(properties.Width, 0));
    const std::size_t height = static_cast<std::size_t>(std::max(properties.Height, 0));
    bytes.reserve(properties.Title.size() + 64 + (width + 2) * height);
    for (const std::string& line : MapHeaderLines(properties)) {
        bytes += line;
        bytes += "\r\n";
    }
    for (int row = 0; row < properties.Height; ++row) {
        bytes += MapRowText(level, row, properties.Width);
        bytes += "\r\n";
    }
    return bytes;
}

TMapFile ReadMapFile(std::string_view bytes, const std::string& fileName) {
    const std::vector<std::string_view> lines = SplitMapLines(bytes);
    if (lines.size() < 5) {
        throw TMapFileError("Cannot open file \"" + fileName + "\". It has " +
                            std::to_string(lines.size()) + " line" +
                            (lines.size() == 1 ? "" : "s") +
                            ", but a map needs four header lines and at least one map line");
    }
    TMapFile map;
    map.Width = static_cast<int>(std::min<std::size_t>(lines[4].size(), MaxStoredExtent + 1));
    map.Height = static_cast<int>(std::min<std::size_t>(lines.size() - 4, MaxStoredExtent + 1));
    // The level grows to at least the fields' minimum once the fields are set.
    const long long columns = std::max(map.Width, MinLevelSide);
    const long long rows = std::max(map.Height, MinLevelSide);
    if (map.Width > MaxStoredExtent || map.Height > MaxStoredExtent ||
        columns * rows > MaxStoredCells) {
        throw TMapFileError("Cannot open file \"" + fileName + "\". Its level of " +
                            std::to_string(lines[4].size()) + " by " +
                            std::to_string(lines.size() - 4) +
                            " cells is too large: the editor takes at most " +
                            std::to_string(MaxStoredExtent) + " columns, " +
                            std::to_string(MaxStoredExtent) + " rows and " +
                            std::to_string(MaxStoredCells) + " cells");
    }
    map.Title = lines[0];
    map.TerrainNumber = ReadHeaderNumber(lines[1]);
    map.BackgroundNumber = ReadHeaderNumber(lines[2]);
    map.WaterLine = lines[3];
    map.MapLines.assign(lines.begin() + 4, lines.end());
    return map;
}

void DecodeMapLines(const std::vector<std::string>& mapLines, TLevelGrid& level) {
    const int rows = std::min(static_cast<int>(mapLines.size()), level.StoredHeight());
    for (int row = 0; row < rows; ++row) {
        const std::string& line = mapLines[row];
        const int columns = std::min(static_cast<int>(line.size()), level.ColumnCount());
        for (int column = 0; column < columns; ++column) {
            level[column][row] = PositionOfMapChar(line[column]);
        }
    }
}

}  // namespace lodeforge

namespace lodeforge {

TLevelGrid LoadedLevel(const TMapFile& map) {
    TLevelGrid level(std::max(map.Width, FieldValue(map.Width)),
                     std::max(map.Height, FieldValue(map.Height)));
    DecodeMapLines(map.MapLines, level);
    return level;
}

}  // namespace lodeforge
