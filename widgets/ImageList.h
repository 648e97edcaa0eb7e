#pragma once

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <array>
#include <vector>

class QPainter;

namespace lodeforge {

enum class TDrawingStyle { Normal, Selected };

// A list of same-sized pictures, each with a one-bit mask taken from its alpha channel
// (alpha 0 = masked; any other alpha is colour and is made opaque).
class TImageList {
  public:
    TImageList(int width, int height);

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    int Count() const { return static_cast<int>(FEntries.size()); }

    // Appends an ARGB picture; throws std::runtime_error("Invalid image size") unless it is
    // Width() x Height().
    void Add(const QImage& picture);
    // Replaces picture `index` with an unmasked one (every pixel opaque). Throws
    // std::runtime_error("Invalid image size"), changing nothing, when the picture is not
    // Width() x Height(), and std::out_of_range for a bad index.
    void Replace(int index, const QImage& picture);

    // The picture rendered onto an all-white bitmap of Width() x Height(): masked pixels stay
    // white; Selected blends the others half-and-half with BlendColour(). Null for a bad index.
    QImage Render(int index, TDrawingStyle style) const;

    void SetBlendColour(const QColor& colour);
    QColor BlendColour() const { return FBlendColour; }
    TDrawingStyle DrawingStyle() const { return FDrawingStyle; }
    void SetDrawingStyle(TDrawingStyle style) { FDrawingStyle = style; }

    // Render(index, style) as ARGB32 with every aqua (0,255,255) pixel see-through: what
    // DrawCell draws, for a program that has no GUI application and so no pixmaps. Null for a
    // bad index.
    QImage KeyedCell(int index, TDrawingStyle style) const;
    // Draws KeyedCell(index, DrawingStyle()) at `topLeft`. The pixmap is cached per picture and
    // style.
    void DrawCell(QPainter& painter, QPoint topLeft, int index) const;
    // The same scaled to fill `cell`: smoothly when smaller than the pictures, by whole pixels
    // (each picture pixel a block of screen pixels) when larger. Cached per size and style.
    void DrawCell(QPainter& painter, const QRect& cell, int index) const;
    // Whether DrawCell(index) in the current style draws every pixel of its Width() x Height()
    // square, so that nothing painted under it shows. False for a bad index.
    bool CellIsOpaque(int index) const;
    // Draws the picture with its mask: masked pixels are not drawn, everything else is.
    void DrawMasked(QPainter& painter, QPoint topLeft, int index) const;
    // The picture with its mask as a pixmap, e.g. for combo box icons.
    QPixmap MaskedPixmap(int index) const;

    // Goes up whenever what DrawCell draws may have changed (a picture added or replaced, a new
    // blend colour), so that images made from the list know when to be made again.
    int Revision() const { return FRevision; }

  private:
    struct TEntry {
        QImage Picture;  // ARGB32, alpha 0 or 255
        mutable std::array<QPixmap, 2>
            Cells;  // DrawCell cache, one per TDrawingStyle; null until drawn
        struct TScaled {
            QSize Size;
            QPixmap Pixmap;
        };
        mutable std::array<std::vector<TScaled>, 2> ScaledCells;  // the same at other sizes
        mutable QPixmap Masked;                                   // MaskedPixmap cache
        mutable std::array<bool, 2> CellsOpaque{};  // Cells[i] has no see-through pixel
    };
    bool IsValidIndex(int index) const { return index >= 0 && index < Count(); }
    // The DrawCell pixmap of a valid index in the current style, made on first use.
    const QPixmap& CellPixmap(int index) const;

    int FWidth;
    int FHeight;
    std::vector<TEntry> FEntries;
    QColor FBlendColour;  // the highlight colour unless set
    TDrawingStyle FDrawingStyle = TDrawingStyle::Normal;
    int FRevision = 0;
};

}  // namespace lodeforge
