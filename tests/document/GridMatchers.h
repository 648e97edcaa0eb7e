#pragma once

#include <algorithm>
#include <ostream>
#include <string>

#include "document/LevelGrid.h"

namespace lodeforge {

// How gtest shows a grid in a failed comparison: its shape, then its rows in the fixtures'
// letters ('.' empty, 'a' + p for palette position p, GridOf's), the top row first; a column
// shorter than the others shows ' ' past its end. Large grids show their top-left corner.
inline void PrintTo(const TLevelGrid& grid, std::ostream* out) {
    constexpr int Shown = 64;
    int rows = 0;
    for (const auto& column : grid.Columns()) {
        rows = std::max(rows, static_cast<int>(column.size()));
    }
    *out << grid.ColumnCount() << " x " << grid.StoredHeight() << " cells";
    for (int row = 0; row < std::min(rows, Shown); ++row) {
        *out << "\n  ";
        for (int column = 0; column < std::min(grid.ColumnCount(), Shown); ++column) {
            if (row >= grid.ColumnLength(column)) {
                *out << ' ';
                continue;
            }
            const TCell cell = grid[column][row];
            const int letter = 'a' + cell;
            *out << (cell == EmptyCell ? '.' : letter <= '~' ? static_cast<char>(letter) : '#');
        }
        if (grid.ColumnCount() > Shown) {
            *out << " ...";
        }
    }
    if (rows > Shown) {
        *out << "\n  ...";
    }
}

}  // namespace lodeforge

namespace lodeforge::testkit {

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

inline int CountOf(const TLevelGrid& grid, TCell value) {
    int count = 0;
    for (const auto& column : grid.Columns()) {
        for (TCell cell : column) {
            count += cell == value;
        }
    }
    return count;
}

}  // namespace lodeforge::testkit
