#pragma once

#include <QImage>
#include <QWidget>
#include <functional>
#include <vector>

#include "common/GridRect.h"

namespace lodeforge {

// A small picture of a whole grid of cells, scaled to fit MaxSide pixels a side, with a
// rectangle around the cells another view shows. Each pixel is the average colour of the cells
// it covers, as the colour handler gives them; a change of some cells draws again only the pixels
// over them, a change of all cells draws the picture once, when it is next shown. Pressing or
// dragging the left button asks for the view to be moved to the cell under the pointer.
class TOverview : public QWidget {
    Q_OBJECT
  public:
    static constexpr int MaxSide = 256;
    using TCellColourHandler = std::function<QRgb(int col, int row)>;

    explicit TOverview(QWidget* parent = nullptr);

    void SetOnCellColour(TCellColourHandler handler);
    void SetCounts(int cols, int rows);  // counts >= 1
    int ColCount() const { return FCols; }
    int RowCount() const { return FRows; }
    void CellsChanged(const TGridRect& cells);
    void CellsChanged(const std::vector<TCellPos>& cells);
    void AllCellsChanged();
    void SetViewCells(const TGridRect& cells);
    TGridRect ViewCells() const { return FView; }

    // The picture as it is now shown, brought up to date first.
    const QImage& Picture();
    // The picture's pixels over a block of cells, and the cell under a pixel.
    QRect PixelsOf(const TGridRect& cells) const;
    QPoint CellAt(const QPoint& pos) const;
    // How many of the picture's pixels were drawn so far (work done, not what is shown).
    qint64 DrawnPixels() const { return FDrawnPixels; }

    QSize sizeHint() const override;

  signals:
    void ViewMoveRequested(int col, int row);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

  private:
    QSize PictureSize() const;
    void DrawPixels(const QRect& pixels);
    QRect ViewFrame() const;  // the view's rectangle as drawn, in pixels

    TCellColourHandler FCellColour;
    int FCols = 1;
    int FRows = 1;
    QImage FPicture;
    bool FStale = true;
    qint64 FDrawnPixels = 0;
    int FUpdates = 0;  // parts asked to be shown since the last paint
    TGridRect FView{0, 0, 0, 0};
};

}  // namespace lodeforge
