#pragma once

#include <QImage>
#include <QRect>
#include <optional>
#include <vector>

#include "widgets/ImageList.h"

class QPainter;

namespace lodeforge {

// Paints one cell of a picture grid completely: fills `rect` with black, or with the image
// list's blend colour in the Selected style, then draws picture `imageIndex` over it with
// TImageList::DrawCell in that style, scaled to `rect`, so its aqua pixels let the fill show
// through. An imageIndex below 0 leaves the cell filled only. The list's drawing style is
// restored after.
void PaintCell(QPainter& canvas, const QRect& rect, TImageList& images, int imageIndex,
               TDrawingStyle style);

// Cells as PaintCell paints them at one size, as opaque Format_RGB32 images made on first use
// and kept until the size or the image list changes: what a draw grid copies when it shows
// many small cells.
class TCellImages {
  public:
    explicit TCellImages(TImageList& images) : FImages(images) {}
    const QImage& Image(int imageIndex, TDrawingStyle style, int size);

  private:
    TImageList& FImages;
    int FSize = 0;
    int FRevision = -1;
    std::vector<std::optional<QImage>> FMade[2];  // per style, by imageIndex + 1
};

}  // namespace lodeforge
