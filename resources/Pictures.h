#pragma once

#include <QIcon>
#include <QImage>

#include "widgets/ImageList.h"

namespace lodeforge {

// A picture compiled into the program by the name of its PNG file under resources/ without
// ".png" ("tiles/tile00"), as ARGB32; throws std::runtime_error for a name the build lacks.
QImage CompiledPicture(const QString& name);

// The program's icon in the six sizes of resources/icons.
QIcon ApplicationIcon();

// The pictures compiled into the program, in image-list order.
void AddTilePictures(TImageList& tiles);              // 38 pictures, 32 x 32
void AddTerrainPictures(TImageList& terrains);        // terrain types 1 to 4, 32 x 32
void AddBackgroundPictures(TImageList& backgrounds);  // background 1, 77 x 77

// Makes the terrain tile's picture in `tiles` terrain `terrain`'s picture (0 to 3) from
// `terrains`, rendered in the normal style: masked pixels become white and the picture keeps no
// mask. Throws std::runtime_error, changing nothing, for a terrain `terrains` does not hold.
void ShowTerrainPicture(TImageList& tiles, const TImageList& terrains, int terrain);

}  // namespace lodeforge
