#include "widgets/ImageList.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <algorithm>
#include <stdexcept>

namespace lodeforge {

namespace {

constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kAqua = 0xFF00FFFF;

bool IsMasked(QRgb pixel) {
    return qAlpha(pixel) == 0;
}

QRgb HalfAndHalf(QRgb a, QRgb b) {
    return qRgb((qRed(a) + qRed(b)) / 2, (qGreen(a) + qGreen(b)) / 2, (qBlue(a) + qBlue(b)) / 2);
}

// The picture as ARGB32 with a one-bit alpha: 0 where masked, 255 elsewhere.
QImage OneBitMasked(const QImage& picture, bool keepMask) {
    QImage result = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < result.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x) {
            const bool masked = keepMask && IsMasked(line[x]);
            line[x] = masked ? qRgba(0, 0, 0, 0) : (line[x] | 0xFF000000);
        }
    }
    return result;
}

// The application palette's highlight colour. A program without a GUI application (one that
// only renders pictures in the normal style) has no palette, and gets black.
QColor HighlightColour() {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        return QColor(Qt::black);
    }
    return QGuiApplication::palette().color(QPalette::Highlight);
}

}  // namespace

TImageList::TImageList(int width, int height)
    : width_(width), height_(height), blendColour_(HighlightColour()) {}

void TImageList::Add(const QImage& picture) {
    if (picture.size() != QSize(width_, height_)) {
        throw std::runtime_error("Invalid image size");
    }
    entries_.push_back(Entry{OneBitMasked(picture, true), {}, {}, {}});
    ++revision_;
}

void TImageList::Replace(int index, const QImage& picture) {
    if (picture.size() != QSize(width_, height_)) {
        throw std::runtime_error("Invalid image size");
    }
    if (!IsValidIndex(index)) {
        throw std::out_of_range("Image index out of range");
    }
    entries_[index] = Entry{OneBitMasked(picture, false), {}, {}, {}};
    ++revision_;
}

QImage TImageList::Render(int index, TDrawingStyle style) const {
    if (!IsValidIndex(index)) {
        return {};
    }
    const QImage& picture = entries_[index].picture;
    const QRgb blend = blendColour_.rgb();
    QImage bitmap(width_, height_, QImage::Format_RGB32);
    for (int y = 0; y < height_; ++y) {
        const auto* source = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        auto* target = reinterpret_cast<QRgb*>(bitmap.scanLine(y));
        for (int x = 0; x < width_; ++x) {
            if (IsMasked(source[x])) {
                target[x] = kWhite;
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
    if (colour.rgb() == blendColour_.rgb()) {
        return;
    }
    blendColour_ = colour;
    // Only the selected style depends on the blend colour.
    for (Entry& entry : entries_) {
        entry.cells[static_cast<int>(TDrawingStyle::Selected)] = QPixmap();
        entry.scaledCells[static_cast<int>(TDrawingStyle::Selected)].clear();
    }
    ++revision_;
}

const QPixmap& TImageList::CellPixmap(int index) const {
    const Entry& entry = entries_[index];
    const int style = static_cast<int>(drawingStyle_);
    if (entry.cells[style].isNull()) {
        QImage keyed = Render(index, drawingStyle_).convertToFormat(QImage::Format_ARGB32);
        bool opaque = true;
        for (int y = 0; y < height_; ++y) {
            auto* line = reinterpret_cast<QRgb*>(keyed.scanLine(y));
            for (int x = 0; x < width_; ++x) {
                if (line[x] == kAqua) {
                    line[x] = qRgba(0, 0, 0, 0);
                    opaque = false;
                }
            }
        }
        entry.cells[style] = QPixmap::fromImage(keyed);
        entry.cellsOpaque[style] = opaque;
    }
    return entry.cells[style];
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
    if (cell.size() == QSize(width_, height_)) {
        DrawCell(painter, cell.topLeft(), index);
        return;
    }
    const int style = static_cast<int>(drawingStyle_);
    std::vector<Entry::Scaled>& scaled = entries_[index].scaledCells[style];
    auto found = std::find_if(scaled.begin(), scaled.end(),
                              [&](const Entry::Scaled& s) { return s.size == cell.size(); });
    if (found == scaled.end()) {
        // Smooth scaling works on premultiplied colours, so the see-through pixels blend in as
        // see-through and no aqua fringe appears.
        const bool smaller = cell.width() < width_ || cell.height() < height_;
        const QImage picture = CellPixmap(index).toImage().scaled(
            cell.size(), Qt::IgnoreAspectRatio,
            smaller ? Qt::SmoothTransformation : Qt::FastTransformation);
        scaled.push_back({cell.size(), QPixmap::fromImage(picture)});
        found = scaled.end() - 1;
    }
    painter.drawPixmap(cell.topLeft(), found->pixmap);
}

bool TImageList::CellIsOpaque(int index) const {
    if (!IsValidIndex(index)) {
        return false;
    }
    CellPixmap(index);
    return entries_[index].cellsOpaque[static_cast<int>(drawingStyle_)];
}

void TImageList::DrawMasked(QPainter& painter, QPoint topLeft, int index) const {
    if (IsValidIndex(index)) {
        painter.drawPixmap(topLeft, MaskedPixmap(index));
    }
}

QPixmap TImageList::MaskedPixmap(int index) const {
    if (!IsValidIndex(index)) {
        return {};
    }
    const Entry& entry = entries_[index];
    if (entry.masked.isNull()) {
        entry.masked = QPixmap::fromImage(entry.picture);
    }
    return entry.masked;
}

}  // namespace lodeforge
