#include "widgets/CellPainter.h"

#include <QPainter>

namespace lodeforge {

void PaintCell(QPainter& canvas, const QRect& rect, TImageList& images, int imageIndex,
               TDrawingStyle style) {
    const bool selected = style == TDrawingStyle::Selected;
    canvas.fillRect(rect, selected ? images.BlendColour() : QColor(Qt::black));
    if (imageIndex < 0) {
        return;
    }
    const TDrawingStyle previous = images.DrawingStyle();
    images.SetDrawingStyle(style);
    images.DrawCell(canvas, rect.topLeft(), imageIndex);
    images.SetDrawingStyle(previous);
}

}  // namespace lodeforge
