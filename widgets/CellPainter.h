#pragma once

#include <QRect>

#include "widgets/ImageList.h"

class QPainter;

namespace lodeforge {

// Paints one cell of a picture grid completely: fills `rect` with black, or with the image
// list's blend colour in the Selected style, then draws picture `imageIndex` over it with
// TImageList::DrawCell in that style, so its aqua pixels let the fill show through. An
// imageIndex below 0 leaves the cell filled only. The list's drawing style is restored after.
void PaintCell(QPainter& canvas, const QRect& rect, TImageList& images, int imageIndex,
               TDrawingStyle style);

}  // namespace lodeforge
