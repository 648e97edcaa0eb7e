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
    // One pass over the saved cells: each column's stored part copied, the rest (past a
    // column's end, or past the stored level) written as empty cells.
    FCells.clear();
    FCells.reserve(static_cast<std::size_t>(FWidth) * static_cast<std::size_t>(FHeight));
    for (int column = 0; column < FWidth; ++column) {
        const int stored =
            column < level.ColumnCount() ? std::min(FHeight, level.ColumnLength(column)) : 0;
        if (stored > 0) {
            const TLevelGrid::TColumn& cells = level[column];
            FCells.insert(FCells.end(), cells.begin(), cells.begin() + stored);
        }
        FCells.insert(FCells.end(), static_cast<std::size_t>(FHeight - stored), EmptyCell);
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
