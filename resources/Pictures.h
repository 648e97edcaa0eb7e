#pragma once

#include "widgets/ImageList.h"

namespace lodeforge {

// The pictures compiled into the program, in image-list order. Each throws when a picture is
// missing from the build, which would be a packaging fault.
void AddTilePictures(TImageList& tiles);              // 38 pictures, 32 x 32
void AddTerrainPictures(TImageList& terrains);        // terrain types 1 to 4, 32 x 32
void AddBackgroundPictures(TImageList& backgrounds);  // background 1, 77 x 77

}  // namespace lodeforge
