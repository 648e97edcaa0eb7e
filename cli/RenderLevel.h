#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "document/LevelGrid.h"

namespace lodeforge {

// The pictures' own size, and so a cell's in the editor's grid view.
inline constexpr int FullCellSize = 32;

// How large render draws a cell: the cell's picture scaled smoothly to `CellSize` pixels a side
// (1 to FullCellSize), then every pixel repeated `Scale` times across and down. Below one pixel
// a cell (`CellsPerPixel` above 1, `CellSize` 1) a pixel shows `CellsPerPixel` x
// `CellsPerPixel` cells, the average of their one-pixel colours (fewer at the level's right and
// bottom edges), as the editor's grid shows 2 and 4 cells a pixel.
struct TCellScale {
    int CellSize = FullCellSize;
    int Scale = 1;
    int CellsPerPixel = 1;
    int Pixels() const { return CellSize * Scale; }
};

// The level's `columns` x `rows` cells from column `left` and row `top` on (the top-left ones
// unless given) as the editor's grid view paints them, without
// grid lines or selection: empty cells black, tiles in the normal style, terrain cells showing
// terrain picture `terrain` (0 to 3). Draws rows of RGB pixels on demand, from any thread, so a
// picture of any size is drawn a band at a time. Needs no QGuiApplication; throws
// std::runtime_error when a picture is missing from the build.
class TLevelPicture {
  public:
    TLevelPicture(const TLevelGrid& level, int columns, int rows, int terrain, TCellScale scale,
                  int left = 0, int top = 0);

    std::int64_t Width() const { return std::int64_t{Across(FColumns)} * FScale.Pixels(); }
    std::int64_t Height() const { return std::int64_t{Across(FRows)} * FScale.Pixels(); }

    // Draws `count` pixel rows from row `first` on, each Width() RGB triples, `stride` bytes
    // apart.
    void DrawRows(int first, int count, std::uint8_t* rows, std::size_t stride) const;

  private:
    // The pixels (before Scale) that `cells` cells take.
    int Across(int cells) const {
        return (cells + FScale.CellsPerPixel - 1) / FScale.CellsPerPixel;
    }
    // DrawRows below one pixel a cell.
    void DrawReducedRows(int first, int count, std::uint8_t* rows, std::size_t stride) const;

    // Where in FPictures a pixel row of a cell's picture, at its drawn width, starts.
    std::size_t PictureOffset(int picture, int row) const;

    const TLevelGrid& FLevel;
    int FColumns;
    int FRows;
    int FLeft;
    int FTop;
    TCellScale FScale;
    // For every tile picture and then an empty cell: CellSize rows of Pixels() RGB triples.
    std::vector<std::uint8_t> FPictures;
    int FEmptyPicture = 0;
};

}  // namespace lodeforge
