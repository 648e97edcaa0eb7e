#pragma once

#include <string>

#include "document/LevelGrid.h"

namespace lodeforge::testing {

// A grid of `columns` x `rows` drawn from a string per row, '.' for empty and a letter 'a' + p
// for palette position p; handy for small fixtures.
inline TLevelGrid GridOf(std::initializer_list<std::string> rows) {
    const int height = static_cast<int>(rows.size());
    const int width = height == 0 ? 0 : static_cast<int>(rows.begin()->size());
    TLevelGrid grid(width, height);
    int y = 0;
    for (const std::string& row : rows) {
        for (int x = 0; x < width; ++x) {
            grid[x][y] = row[x] == '.' ? EmptyCell : static_cast<TCell>(row[x] - 'a');
        }
        ++y;
    }
    return grid;
}

// Every column has the same length.
inline bool IsRectangular(const TLevelGrid& grid) {
    for (int column = 0; column < grid.ColumnCount(); ++column) {
        if (grid.ColumnLength(column) != grid.StoredHeight()) {
            return false;
        }
    }
    return true;
}

inline bool SameShape(const TLevelGrid& a, const TLevelGrid& b) {
    if (a.ColumnCount() != b.ColumnCount()) {
        return false;
    }
    for (int column = 0; column < a.ColumnCount(); ++column) {
        if (a.ColumnLength(column) != b.ColumnLength(column)) {
            return false;
        }
    }
    return true;
}

inline int CountOf(const TLevelGrid& grid, TCell value) {
    int count = 0;
    for (const auto& column : grid.Columns()) {
        for (TCell cell : column) {
            count += cell == value;
        }
    }
    return count;
}

}  // namespace lodeforge::testing
