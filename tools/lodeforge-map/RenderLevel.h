#pragma once

#include <QImage>

#include "document/LevelGrid.h"

namespace lodeforge {

// The level's top-left `columns` x `rows` cells as the editor's grid view paints them, without
// grid lines or selection: 32 x 32 pixels per cell, empty cells black, tiles in the normal
// style, terrain cells showing terrain picture `terrain` (0 to 3). Needs a QGuiApplication;
// throws std::runtime_error when a picture is missing or the image cannot be allocated.
QImage RenderLevel(const TLevelGrid& level, int columns, int rows, int terrain);

}  // namespace lodeforge
