#pragma once

namespace lodeforge {

// One cell of a grid.
struct TCellPos {
    int Column = 0;
    int Row = 0;
    friend bool operator==(const TCellPos&, const TCellPos&) = default;
};

// A rectangle of grid cells, all four edges inclusive, Left <= Right and Top <= Bottom.
struct TGridRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    int Width() const { return Right - Left + 1; }
    int Height() const { return Bottom - Top + 1; }
    bool Contains(int column, int row) const {
        return column >= Left && column <= Right && row >= Top && row <= Bottom;
    }
    friend bool operator==(const TGridRect&, const TGridRect&) = default;
};

}  // namespace lodeforge
