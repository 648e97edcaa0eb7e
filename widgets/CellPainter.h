#pragma once

#include <QImage>
#include <QRect>
#include <cstdint>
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

// The cell as PaintCell paints it at the pictures' own size (made without pixmaps, so also in a
// program without a GUI application), scaled smoothly to `size` pixels a
// side (1 to the pictures' size) as an opaque Format_RGB32 image: each pixel the average colour
// of the part of the picture it covers. The one source of a cell's colours at a few pixels a
// cell, in the grid view and in the map tool's pictures alike.
QImage ScaledCellPicture(const TImageList& images, int imageIndex, TDrawingStyle style, int size);

// The colour of a pixel that shows several cells: the average of the `count` colours whose
// channels add up to the sums, each channel rounded to the nearest. The zoomed-out grid and the
// map tool's small pictures share it.
QRgb AverageColour(std::int64_t red, std::int64_t green, std::int64_t blue, std::int64_t count);

// Cells as opaque Format_RGB32 images of `size` pixels a side, made on first use and kept until
// the image list changes: what a draw grid copies when it shows many small cells. From 8 pixels
// up as PaintCell paints them at that size, below as ScaledCellPicture makes them.
class TCellImages {
  public:
    static constexpr int SmallestPaintedSize = 8;

    explicit TCellImages(TImageList& images) : FImages(images) {}
    // A view asks for one size many thousand times a frame: an image made before at the size
    // asked for last is found here, without a call.
    const QImage& Image(int imageIndex, TDrawingStyle style, int size) {
        if (FImages.Revision() == FRevision && FLast < FMade.size() && FMade[FLast].Size == size) {
            const std::vector<std::optional<QImage>>& byStyle =
                FMade[FLast].ByStyle[static_cast<int>(style)];
            const std::size_t slot = imageIndex < 0 ? 0 : static_cast<std::size_t>(imageIndex) + 1;
            if (slot < byStyle.size() && byStyle[slot]) {
                return *byStyle[slot];
            }
        }
        return MadeImage(imageIndex, style, size);
    }

  private:
    const QImage& MadeImage(int imageIndex, TDrawingStyle style, int size);

    struct TMade {
        int Size = 0;
        std::vector<std::optional<QImage>> ByStyle[2];  // by imageIndex + 1
    };
    TImageList& FImages;
    int FRevision = -1;
    std::vector<TMade> FMade;  // per size asked for
    std::size_t FLast = 0;     // the entry of the size asked for last
};

}  // namespace lodeforge
