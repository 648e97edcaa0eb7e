#include "editing/SavedLevel.h"

#include <algorithm>
#include <cstring>

#include "mapformat/MapFile.h"
#include "mapformat/TileCodes.h"

namespace lodeforge {

namespace {

// The cell the writer reads at a place: cells outside the stored level are written as spaces,
// as an empty cell is.
TCell WrittenCell(const TLevelGrid& level, int column, int row) {
    return level.Contains(column, row) ? level[column][row] : EmptyCell;
}

}  // namespace

void TSavedLevel::Take(const TLevelGrid& level, const TLevelProperties& properties) {
    FHeader = MapHeaderLines(properties);
    FWidth = std::max(properties.Width, 0);
    FHeight = std::max(properties.Height, 0);
    FCells.assign(static_cast<std::size_t>(FWidth) * static_cast<std::size_t>(FHeight), EmptyCell);
    for (int column = 0; column < FWidth && column < level.ColumnCount(); ++column) {
        const TLevelGrid::TColumn& cells = level[column];
        const auto rows = static_cast<std::size_t>(std::min(FHeight, level.ColumnLength(column)));
        std::copy_n(cells.begin(), rows,
                    FCells.begin() + static_cast<std::ptrdiff_t>(column) * FHeight);
    }
    FTaken = true;
    FLastColumn = -1;
    FLastRow = -1;
}

void TSavedLevel::Forget() {
    FTaken = false;
    FHeader.clear();
    FCells.clear();
    FCells.shrink_to_fit();
    FWidth = 0;
    FHeight = 0;
}

bool TSavedLevel::Differs(const TLevelGrid& level, const TLevelProperties& properties) const {
    if (!FTaken || properties.Width != FWidth || properties.Height != FHeight ||
        MapHeaderLines(properties) != FHeader) {
        return true;
    }
    const auto savedChar = [this](int column, int row) {
        return MapCharOfPosition(FCells[static_cast<std::size_t>(column) * FHeight + row]);
    };
    if (FLastColumn >= 0 && FLastColumn < FWidth && FLastRow < FHeight &&
        MapCharOfPosition(WrittenCell(level, FLastColumn, FLastRow)) !=
            savedChar(FLastColumn, FLastRow)) {
        return true;
    }
    for (int column = 0; column < FWidth; ++column) {
        const TCell* saved = FCells.data() + static_cast<std::ptrdiff_t>(column) * FHeight;
        if (column < level.ColumnCount() && level.ColumnLength(column) >= FHeight &&
            std::memcmp(level[column].data(), saved, static_cast<std::size_t>(FHeight)) == 0) {
            continue;  // the same cells: the same characters
        }
        for (int row = 0; row < FHeight; ++row) {
            if (MapCharOfPosition(WrittenCell(level, column, row)) != savedChar(column, row)) {
                FLastColumn = column;
                FLastRow = row;
                return true;
            }
        }
    }
    return false;
}

}  // namespace lodeforge
