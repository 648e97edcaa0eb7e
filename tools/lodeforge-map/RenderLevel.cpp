/*
 * Paints a level into an image cell by cell, asking for the picture index of each cell and handing
 * it to the cell painter with the tile list. The tiles are loaded anew on each call, terrain tile
 * included, so calls share no state.
 */
#include "RenderLevel.h"

#include <QPainter>
#include <stdexcept>

#include "document/CellPicture.h"
#include "resources/Pictures.h"
#include "widgets/CellPainter.h"
#include "widgets/ImageList.h"

namespace lodeforge {

namespace {

constexpr int CellSize = 32;

// The tile pictures with the terrain tile showing the terrain, as the editor's chooser sets it.
void LoadTilePictures(TImageList& tiles, int terrain) {
    AddTilePictures(tiles);
    TImageList terrains(CellSize, CellSize);
    AddTerrainPictures(terrains);
    ShowTerrainPicture(tiles, terrains, terrain);
}

}  // namespace

QImage RenderLevel(const TLevelGrid& level, int columns, int rows, int terrain) {
    TImageList tiles(CellSize, CellSize);
    LoadTilePictures(tiles, terrain);
    QImage image(columns * CellSize, rows * CellSize, QImage::Format_RGB32);
    // QImage reports a failed allocation by being null. At 4 bytes a pixel, 1000 x 1000 cells need
    // 32000 * 32000 * 4 bytes, about 4 GB.
    if (image.isNull()) {
        throw std::runtime_error("There is not enough memory for an image of " +
                                 std::to_string(columns * CellSize) + " by " +
                                 std::to_string(rows * CellSize) + " pixels");
    }
    QPainter painter(&image);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            PaintCell(painter, QRect(column * CellSize, row * CellSize, CellSize, CellSize), tiles,
                      CellPictureIndex(level, column, row), TDrawingStyle::Normal);
        }
    }
    return image;
}

}  // namespace lodeforge
