/*
 * Turns the cells of a level into RGB pixel rows without holding the whole picture. The
 * constructor draws every tile picture once, at its drawn size, into one byte array that ends with
 * a black picture; after that the array is only read. DrawRows copies rows of those pictures side
 * by side, or hands over to DrawReducedRows when one pixel covers several cells. Both keep their
 * working buffers as locals, so bands drawn at the same time share nothing they write to. The
 * level is held by reference and must outlive the picture.
 */
#include "RenderLevel.h"

#include <QImage>
#include <algorithm>
#include <cstring>
#include <vector>

#include "document/CellPicture.h"
#include "resources/Pictures.h"
#include "widgets/CellPainter.h"
#include "widgets/ImageList.h"

namespace lodeforge {

TLevelPicture::TLevelPicture(const TLevelGrid& level, int columns, int rows, int terrain,
                             TCellScale scale, int left, int top)
    : FLevel(level), FColumns(columns), FRows(rows), FLeft(left), FTop(top), FScale(scale) {
    // PictureOffset reads FScale, so the scale has to be set before this body sizes and fills the
    // array.
    TImageList tiles(FullCellSize, FullCellSize);
    AddTilePictures(tiles);
    TImageList terrains(FullCellSize, FullCellSize);
    AddTerrainPictures(terrains);
    ShowTerrainPicture(tiles, terrains, terrain);

    // The slot after the last tile picture serves cells for which CellPictureIndex gives a
    // negative number.
    FEmptyPicture = tiles.Count();
    // The start of the picture after the empty one is the size of the whole array. With 10 tile
    // pictures, CellSize 4 and Scale 2, a row takes 24 bytes and 11 pictures take 24 * 44 = 1056.
    FPictures.assign(PictureOffset(FEmptyPicture + 1, 0), 0);  // the empty cell stays black
    for (int index = 0; index < FEmptyPicture; ++index) {
        // A tile picture as the grid view shows it in a cell, in the normal style over the
        // cell's black fill, and at a few pixels a cell the colours the zoomed-out view shows.
        const QImage picture =
            ScaledCellPicture(tiles, index, TDrawingStyle::Normal, FScale.CellSize);
        for (int y = 0; y < FScale.CellSize; ++y) {
            const auto* source = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
            std::uint8_t* target = FPictures.data() + PictureOffset(index, y);
            for (int x = 0; x < FScale.Pixels(); ++x) {
                // Only the width is repeated here: x / Scale yields each source pixel Scale times.
                // The height stays at CellSize rows, which DrawRows repeats while drawing.
                const QRgb pixel = source[x / FScale.Scale];
                *target++ = static_cast<std::uint8_t>(qRed(pixel));
                *target++ = static_cast<std::uint8_t>(qGreen(pixel));
                *target++ = static_cast<std::uint8_t>(qBlue(pixel));
            }
        }
    }
}

// `row` counts rows before Scale, from 0 to CellSize - 1.
std::size_t TLevelPicture::PictureOffset(int picture, int row) const {
    const std::size_t rowBytes = std::size_t{3} * static_cast<std::size_t>(FScale.Pixels());
    return rowBytes *
           (static_cast<std::size_t>(picture) * static_cast<std::size_t>(FScale.CellSize) +
            static_cast<std::size_t>(row));
}

void TLevelPicture::DrawRows(int first, int count, std::uint8_t* rows, std::size_t stride) const {
    if (FScale.CellsPerPixel > 1) {
        DrawReducedRows(first, count, rows, stride);
        return;
    }
    const int cellPixels = FScale.Pixels();
    const std::size_t cellBytes = std::size_t{3} * static_cast<std::size_t>(cellPixels);
    // Where each cell's picture starts, looked up once per cell row rather than per pixel row.
    std::vector<const std::uint8_t*> pictures(static_cast<std::size_t>(FColumns));
    // A band may begin in the middle of a cell, so -1 makes its first pixel row look up the
    // pictures whatever cell row it falls in.
    int picturesRow = -1;
    for (int y = first; y < first + count; ++y) {
        const int row = y / cellPixels;
        if (row != picturesRow) {
            for (int column = 0; column < FColumns; ++column) {
                const int picture = CellPictureIndex(FLevel, FLeft + column, FTop + row);
                pictures[static_cast<std::size_t>(column)] =
                    FPictures.data() + PictureOffset(picture < 0 ? FEmptyPicture : picture, 0);
            }
            picturesRow = row;
        }
        // With CellSize 8 and Scale 4 a cell is 32 pixels high; y = 45 lies in cell row 1, 13
        // pixels down, and so copies stored row 13 / 4 = 3.
        const std::size_t rowOffset =
            static_cast<std::size_t>(y % cellPixels / FScale.Scale) * cellBytes;
        std::uint8_t* target = rows + stride * static_cast<std::size_t>(y - first);
        for (const std::uint8_t* picture : pictures) {
            std::memcpy(target, picture + rowOffset, cellBytes);
            target += cellBytes;
        }
    }
}

void TLevelPicture::DrawReducedRows(int first, int count, std::uint8_t* rows,
                                    std::size_t stride) const {
    const int perPixel = FScale.CellsPerPixel;
    // A block only partly filled still gets its pixel: 5 columns at 2 cells a pixel give 3 pixels.
    const int across = Across(FColumns);
    const auto scale = static_cast<std::size_t>(FScale.Scale);
    // One row of pixels before Scale: the average colour of each block of cells.
    std::vector<std::uint8_t> line(std::size_t{3} * static_cast<std::size_t>(across));
    std::vector<std::int64_t> sums(std::size_t{3} * static_cast<std::size_t>(across));
    int lineRow = -1;
    for (int y = first; y < first + count; ++y) {
        const int row = y / FScale.Scale;
        if (row != lineRow) {
            std::fill(sums.begin(), sums.end(), 0);
            const int top = row * perPixel;
            const int bottom = std::min(FRows, top + perPixel);
            for (int cellRow = top; cellRow < bottom; ++cellRow) {
                for (int column = 0; column < FColumns; ++column) {
                    const int picture = CellPictureIndex(FLevel, FLeft + column, FTop + cellRow);
                    // CellSize is 1 here, so the first triple of a picture is its whole colour.
                    const std::uint8_t* colour =
                        FPictures.data() + PictureOffset(picture < 0 ? FEmptyPicture : picture, 0);
                    std::int64_t* sum =
                        sums.data() + 3 * static_cast<std::size_t>(column / perPixel);
                    sum[0] += colour[0];
                    sum[1] += colour[1];
                    sum[2] += colour[2];
                }
            }
            for (int x = 0; x < across; ++x) {
                // The cells that block x really has across. With 5 columns and 2 cells a pixel, x
                // = 2 has min(5, 6) - 4 = 1, so an edge pixel is divided by its own cells and not
                // darkened by absent ones.
                const std::int64_t columns = std::min(FColumns, (x + 1) * perPixel) - x * perPixel;
                const std::int64_t* sum = sums.data() + 3 * static_cast<std::size_t>(x);
                const QRgb average =
                    AverageColour(sum[0], sum[1], sum[2], columns * (bottom - top));
                std::uint8_t* pixel = line.data() + 3 * static_cast<std::size_t>(x);
                pixel[0] = static_cast<std::uint8_t>(qRed(average));
                pixel[1] = static_cast<std::uint8_t>(qGreen(average));
                pixel[2] = static_cast<std::uint8_t>(qBlue(average));
            }
            lineRow = row;
        }
        // The averaged line is kept for all Scale pixel rows that show it, and each is placed
        // relative to `first`, because the buffer holds this band alone.
        std::uint8_t* target = rows + stride * static_cast<std::size_t>(y - first);
        for (int x = 0; x < across; ++x) {
            for (std::size_t repeat = 0; repeat < scale; ++repeat) {
                std::memcpy(target, line.data() + 3 * static_cast<std::size_t>(x), 3);
                target += 3;
            }
        }
    }
}

}  // namespace lodeforge
