#include "widgets/CellPainter.h"

#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <vector>

namespace lodeforge {

namespace {

// Fills `rect` with an opaque colour by drawing a pixmap of that colour: the raster engine copies
// the rows of an opaque pixmap about twice as fast as it fills a small rectangle, and a grid
// repaint fills hundreds of cells. The few squares in use (black and the blend colour, at the
// cell size) are kept.
void FillCell(QPainter& canvas, const QRect& rect, const QColor& colour) {
    if (colour.alpha() != 255) {
        canvas.fillRect(rect, colour);
        return;
    }
    struct TSquare {
        QSize Size;
        QRgb Colour;
        QPixmap Pixmap;
    };
    constexpr std::size_t MaxSquares = 4;
    // Never freed, so that no pixmap outlives the application object.
    static auto* squares = new std::vector<TSquare>;
    for (const TSquare& square : *squares) {
        if (square.Size == rect.size() && square.Colour == colour.rgb()) {
            canvas.drawPixmap(rect.topLeft(), square.Pixmap);
            return;
        }
    }
    if (squares->size() == MaxSquares) {
        squares->erase(squares->begin());
    }
    QPixmap pixmap(rect.size());
    pixmap.fill(colour);
    squares->push_back({rect.size(), colour.rgb(), pixmap});
    canvas.drawPixmap(rect.topLeft(), pixmap);
}

}  // namespace

void PaintCell(QPainter& canvas, const QRect& rect, TImageList& images, int imageIndex,
               TDrawingStyle style) {
    const TDrawingStyle previous = images.DrawingStyle();
    images.SetDrawingStyle(style);
    // A picture without see-through pixels that fills the cell hides the fill: it is left out,
    // which saves a good part of a whole-grid repaint. A scaled picture may have edge pixels
    // that smoothing left slightly see-through, so it always gets its fill.
    const bool covered = imageIndex >= 0 && rect.size() == QSize(images.Width(), images.Height()) &&
                         images.CellIsOpaque(imageIndex);
    if (!covered) {
        const bool selected = style == TDrawingStyle::Selected;
        FillCell(canvas, rect, selected ? images.BlendColour() : QColor(Qt::black));
    }
    if (imageIndex >= 0) {
        images.DrawCell(canvas, rect, imageIndex);
    }
    images.SetDrawingStyle(previous);
}

// PaintCell's pixels at the pictures' size, drawn from images alone, so that a program without
// a GUI application (no pixmaps) gets them too.
QImage ScaledCellPicture(const TImageList& images, int imageIndex, TDrawingStyle style, int size) {
    QImage picture(images.Width(), images.Height(), QImage::Format_RGB32);
    picture.fill(style == TDrawingStyle::Selected ? images.BlendColour() : QColor(Qt::black));
    if (imageIndex >= 0) {
        QPainter painter(&picture);
        painter.drawImage(0, 0, images.KeyedCell(imageIndex, style));
    }
    if (size == images.Width() && size == images.Height()) {
        return picture;
    }
    return picture.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_RGB32);
}

QRgb AverageColour(std::int64_t red, std::int64_t green, std::int64_t blue, std::int64_t count) {
    const std::int64_t half = count / 2;
    return qRgb(static_cast<int>((red + half) / count), static_cast<int>((green + half) / count),
                static_cast<int>((blue + half) / count));
}

const QImage& TCellImages::MadeImage(int imageIndex, TDrawingStyle style, int size) {
    if (FImages.Revision() != FRevision) {
        FRevision = FImages.Revision();
        FMade.clear();
    }
    if (FLast >= FMade.size() || FMade[FLast].Size != size) {
        const auto found = std::find_if(FMade.begin(), FMade.end(),
                                        [size](const TMade& entry) { return entry.Size == size; });
        FLast = static_cast<std::size_t>(found - FMade.begin());
        if (found == FMade.end()) {
            TMade& added = FMade.emplace_back(TMade{size, {}});
            for (std::vector<std::optional<QImage>>& byStyle : added.ByStyle) {
                byStyle.assign(static_cast<std::size_t>(FImages.Count()) + 1, std::nullopt);
            }
        }
    }
    TMade* const made = &FMade[FLast];
    const std::size_t slot = imageIndex < 0 ? 0 : static_cast<std::size_t>(imageIndex) + 1;
    std::vector<std::optional<QImage>>& byStyle = made->ByStyle[static_cast<int>(style)];
    if (slot >= byStyle.size()) {
        byStyle.resize(slot + 1);
    }
    std::optional<QImage>& slotImage = byStyle[slot];
    if (!slotImage) {
        if (size < SmallestPaintedSize) {
            slotImage = ScaledCellPicture(FImages, imageIndex, style, size);
        } else {
            QImage& image = slotImage.emplace(size, size, QImage::Format_RGB32);
            QPainter painter(&image);
            PaintCell(painter, image.rect(), FImages, imageIndex, style);
        }
    }
    return *slotImage;
}

}  // namespace lodeforge
