#pragma once

#include <QIcon>
#include <QString>

#include "widgets/ImageList.h"

namespace lodeforge {

// A palette position's name as the editor shows it (CellName: "empty" for -1).
QString TileName(int position);

// The picture of palette position `position` from the tile image list; a black square, as an
// empty cell is painted, for -1.
QIcon TileIcon(const TImageList& tiles, int position);

}  // namespace lodeforge
