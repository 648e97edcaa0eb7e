#include "widgets/CellPainter.h"

#include <QPainter>

namespace lodeforge {

void PaintCell(QPainter& canvas, const QRect& rect, TImageList& images, int imageIndex,
               TDrawingStyle style) {
    const TDrawingStyle previous = images.DrawingStyle();
    images.SetDrawingStyle(style);
    // A picture without see-through pixels that fills the cell hides the fill: it is left out,
    // which saves a good part of a whole-grid repaint.
    const bool covered = imageIndex >= 0 && rect.size() == QSize(images.Width(), images.Height()) &&
                         images.CellIsOpaque(imageIndex);
    if (!covered) {
        const bool selected = style == TDrawingStyle::Selected;
        canvas.fillRect(rect, selected ? images.BlendColour() : QColor(Qt::black));
    }
    if (imageIndex >= 0) {
        images.DrawCell(canvas, rect.topLeft(), imageIndex);
    }
    images.SetDrawingStyle(previous);
}

}  // namespace lodeforge
