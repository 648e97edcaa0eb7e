#pragma once

#include "widgets/ImageList.h"

namespace lodeforge {

// The pictures compiled into the program, in image-list order. Each throws when a picture is
// missing from the build, which would be a packaging fault.
void AddTilePictures(TImageList& tiles);              // 38 pictures, 32 x 32
void AddTerrainPictures(TImageList& terrains);        // terrain types 1 to 4, 32 x 32
void AddBackgroundPictures(TImageList& backgrounds);  // background 1, 77 x 77

// Makes the terrain tile's picture in `tiles` terrain `terrain`'s picture (0 to 3) from
// `terrains`, rendered in the normal style: masked pixels become white and the picture keeps no
// mask. Throws std::runtime_error, changing nothing, for a terrain `terrains` does not hold.
void ShowTerrainPicture(TImageList& tiles, const TImageList& terrains, int terrain);

}  // namespace lodeforge
