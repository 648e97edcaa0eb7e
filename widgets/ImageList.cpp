/*
 * Holds equal-sized pictures with one-bit masks and paints them as cells, plain or tinted, at
 * their own size or scaled. Add and Replace bring a picture to one pixel format; drawing a cell
 * then goes through Render, which flattens it onto white, and KeyedCell, which makes aqua
 * see-through, to a pixmap kept with the entry. Masked drawing skips those steps and uses the
 * stored picture directly. The caches are filled on first use from const methods, so whatever
 * changes a picture or the blend colour must drop those that depend on it and raise FRevision.
 */
#include "widgets/ImageList.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <algorithm>
#include <stdexcept>

namespace lodeforge {

namespace {

constexpr QRgb White = 0xFFFFFFFF;
// The alpha byte is part of the constant because KeyedCell compares whole 32-bit pixels, which are
// opaque at that point.
constexpr QRgb Aqua = 0xFF00FFFF;

bool IsMasked(QRgb pixel) {
    return qAlpha(pixel) == 0;
}

// Halves are rounded down: (255, 0, 0) with (0, 120, 215) gives (127, 60, 107). The result is
// opaque.
QRgb HalfAndHalf(QRgb a, QRgb b) {
    return qRgb((qRed(a) + qRed(b)) / 2, (qGreen(a) + qGreen(b)) / 2, (qBlue(a) + qBlue(b)) / 2);
}

// The picture as ARGB32 with a one-bit alpha: 0 where masked, 255 elsewhere.
QImage OneBitMasked(const QImage& picture, bool keepMask) {
    // The caller's picture stays as it was: writing through scanLine() detaches any shared pixels
    // first.
    QImage result = picture.convertToFormat(QImage::Format_ARGB32);
    const int width = result.width();
    for (int y = 0; y < result.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const bool masked = keepMask && IsMasked(line[x]);
            // A half-transparent 0x80102030 becomes 0xFF102030. Without keepMask even a fully
            // transparent pixel becomes opaque, in whatever colour it carries.
            line[x] = masked ? qRgba(0, 0, 0, 0) : (line[x] | 0xFF000000);
        }
    }
    return result;
}

// The application palette's highlight colour. A program without a GUI application (one that
// only renders pictures in the normal style) has no palette, and gets black.
QColor HighlightColour() {
    // The cast also gives null when there is no application object at all.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        return QColor(Qt::black);
    }
    return QGuiApplication::palette().color(QPalette::Highlight);
}

}  // namespace

TImageList::TImageList(int width, int height)
    : FWidth(width), FHeight(height), FBlendColour(HighlightColour()) {}

void TImageList::Add(const QImage& picture) {
    if (picture.size() != QSize(FWidth, FHeight)) {
        throw std::runtime_error("Invalid image size");
    }
    FEntries.push_back(TEntry{OneBitMasked(picture, true), {}, {}, {}});
    ++FRevision;
}

void TImageList::Replace(int index, const QImage& picture) {
    // The size is tested before the index, so a call wrong in both reports the size.
    if (picture.size() != QSize(FWidth, FHeight)) {
        throw std::runtime_error("Invalid image size");
    }
    if (!IsValidIndex(index)) {
        throw std::out_of_range("Image index out of range");
    }
    // Converted before the comparison, so that it is like against like: the stored picture has
    // been through the same conversion.
    QImage masked = OneBitMasked(picture, false);
    // The same picture again (the terrain's, shown anew by every Open) keeps what was made of
    // it: the views' cell images made from the list stay valid.
    if (masked == FEntries[index].Picture) {
        return;
    }
    // A fresh entry carries empty caches, so nothing drawn from the old picture survives.
    FEntries[index] = TEntry{std::move(masked), {}, {}, {}};
    ++FRevision;
}

QImage TImageList::Render(int index, TDrawingStyle style) const {
    if (!IsValidIndex(index)) {
        return {};
    }
    const QImage& picture = FEntries[index].Picture;
    const QRgb blend = FBlendColour.rgb();
    QImage bitmap(FWidth, FHeight, QImage::Format_RGB32);
    for (int y = 0; y < FHeight; ++y) {
        const auto* source = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        auto* target = reinterpret_cast<QRgb*>(bitmap.scanLine(y));
        for (int x = 0; x < FWidth; ++x) {
            // Tested before the style, so masked pixels stay white in the selected style and take
            // no tint.
            if (IsMasked(source[x])) {
                target[x] = White;
            } else if (style == TDrawingStyle::Selected) {
                target[x] = HalfAndHalf(source[x], blend);
            } else {
                target[x] = source[x];
            }
        }
    }
    return bitmap;
}

void TImageList::SetBlendColour(const QColor& colour) {
    // Alpha is ignored, as Render uses only the red, green and blue of the blend colour.
    if (colour.rgb() == FBlendColour.rgb()) {
        return;
    }
    FBlendColour = colour;
    // Only the selected style depends on the blend colour.
    for (TEntry& entry : FEntries) {
        // A null pixmap makes CellPixmap build the cell again, and that also refreshes its
        // CellsOpaque flag.
        entry.Cells[static_cast<int>(TDrawingStyle::Selected)] = QPixmap();
        entry.ScaledCells[static_cast<int>(TDrawingStyle::Selected)].clear();
    }
    ++FRevision;
}

QImage TImageList::KeyedCell(int index, TDrawingStyle style) const {
    // Keying comes after blending. In the selected style an aqua pixel mixed with (0, 120, 215) is
    // (0, 187, 235), no longer aqua, and is drawn. A bad index gives a null image, and the loop
    // does not run.
    QImage keyed = Render(index, style).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < keyed.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(keyed.scanLine(y));
        std::replace(line, line + keyed.width(), Aqua, qRgba(0, 0, 0, 0));
    }
    return keyed;
}

const QPixmap& TImageList::CellPixmap(int index) const {
    // The index is not checked here; callers do that first.
    const TEntry& entry = FEntries[index];
    const int style = static_cast<int>(FDrawingStyle);
    if (entry.Cells[style].isNull()) {
        const QImage keyed = KeyedCell(index, FDrawingStyle);
        entry.Cells[style] = QPixmap::fromImage(keyed);
        // Opacity is worked out while the pixels are still at hand as an image, and the scan ends
        // at the first row with a see-through pixel.
        bool opaque = true;
        for (int y = 0; y < FHeight && opaque; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(keyed.constScanLine(y));
            opaque = std::none_of(line, line + FWidth, IsMasked);
        }
        entry.CellsOpaque[style] = opaque;
    }
    return entry.Cells[style];
}

void TImageList::DrawCell(QPainter& painter, QPoint topLeft, int index) const {
    if (IsValidIndex(index)) {
        painter.drawPixmap(topLeft, CellPixmap(index));
    }
}

void TImageList::DrawCell(QPainter& painter, const QRect& cell, int index) const {
    if (!IsValidIndex(index)) {
        return;
    }
    // The pictures' own size uses the unscaled cache and adds no entry to the scaled ones.
    if (cell.size() == QSize(FWidth, FHeight)) {
        DrawCell(painter, cell.topLeft(), index);
        return;
    }
    const int style = static_cast<int>(FDrawingStyle);
    // Holds one pixmap for each size drawn so far. It is emptied when the picture is replaced or,
    // for the selected style, when the blend colour changes.
    std::vector<TEntry::TScaled>& scaled = FEntries[index].ScaledCells[style];
    auto found = std::find_if(scaled.begin(), scaled.end(),
                              [&](const TEntry::TScaled& s) { return s.Size == cell.size(); });
    if (found == scaled.end()) {
        // Smooth scaling works on premultiplied colours, so the see-through pixels blend in as
        // see-through and no aqua fringe appears.
        const bool smaller = cell.width() < FWidth || cell.height() < FHeight;
        // One shrinking side is enough for smooth scaling: 32x32 pictures are smoothed into a
        // 24x40 cell, while a 64x64 cell shows each pixel as a 2x2 block.
        const QImage picture = CellPixmap(index).toImage().scaled(
            cell.size(), Qt::IgnoreAspectRatio,
            smaller ? Qt::SmoothTransformation : Qt::FastTransformation);
        scaled.push_back({cell.size(), QPixmap::fromImage(picture)});
        // Adding may move the vector's storage, so the iterator has to be taken anew.
        found = scaled.end() - 1;
    }
    painter.drawPixmap(cell.topLeft(), found->Pixmap);
}

bool TImageList::CellIsOpaque(int index) const {
    if (!IsValidIndex(index)) {
        return false;
    }
    // Called for its side effect: the flag read next is set only when the pixmap is made.
    CellPixmap(index);
    return FEntries[index].CellsOpaque[static_cast<int>(FDrawingStyle)];
}

void TImageList::DrawMasked(QPainter& painter, QPoint topLeft, int index) const {
    if (IsValidIndex(index)) {
        painter.drawPixmap(topLeft, MaskedPixmap(index));
    }
}

// Made from the stored picture, so neither style nor blend colour affects it, and aqua pixels stay
// aqua. That is why SetBlendColour leaves this cache alone.
QPixmap TImageList::MaskedPixmap(int index) const {
    if (!IsValidIndex(index)) {
        return {};
    }
    const TEntry& entry = FEntries[index];
    if (entry.Masked.isNull()) {
        entry.Masked = QPixmap::fromImage(entry.Picture);
    }
    return entry.Masked;
}

}  // namespace lodeforge
