#include "RenderLevel.h"

#include <QPainter>
#include <stdexcept>

#include "document/Palette.h"
#include "resources/Pictures.h"
#include "widgets/CellPainter.h"
#include "widgets/ImageList.h"

namespace lodeforge {

namespace {

constexpr int CellSize = 32;

// The tile pictures with picture 0 swapped for the terrain's, as the editor's terrain chooser
// does: the terrain picture goes in without a mask.
void LoadTilePictures(TImageList& tiles, int terrain) {
    AddTilePictures(tiles);
    TImageList terrains(CellSize, CellSize);
    AddTerrainPictures(terrains);
    tiles.Replace(0, terrains.Render(terrain, TDrawingStyle::Normal));
}

}  // namespace

QImage RenderLevel(const TLevelGrid& level, int columns, int rows, int terrain) {
    TImageList tiles(CellSize, CellSize);
    LoadTilePictures(tiles, terrain);
    QImage image(columns * CellSize, rows * CellSize, QImage::Format_RGB32);
    if (image.isNull()) {
        throw std::runtime_error("There is not enough memory for an image of " +
                                 std::to_string(columns * CellSize) + " by " +
                                 std::to_string(rows * CellSize) + " pixels");
    }
    QPainter painter(&image);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const bool hasTile = level.Contains(column, row) && !IsEmptyCell(level[column][row]);
            const int picture = hasTile ? Palette[level[column][row]].ImageIndex : -1;
            PaintCell(painter, QRect(column * CellSize, row * CellSize, CellSize, CellSize), tiles,
                      picture, TDrawingStyle::Normal);
        }
    }
    return image;
}

}  // namespace lodeforge
