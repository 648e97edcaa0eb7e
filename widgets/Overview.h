#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

#include "common/GridRect.h"

class QFocusFrame;

namespace lodeforge {

// A small picture of a whole grid of cells, scaled to fit MaxSide pixels a side, with a
// rectangle around the cells another view shows. Each pixel is the average colour of the cells
// it covers, as the colour handler gives them; a change of some cells draws again only the pixels
// over them, a change of all cells draws the picture once, when it is next shown. Pressing or
// dragging the left button asks for the view to be moved to the cell under the pointer.
//
// It takes the keyboard focus by Tab or a click and shows it by a frame around the picture.
// The arrow keys ask for the view to be moved by a tenth of its width or height, with Shift or
// Page Up and Page Down by a whole view; Home and End to the top-left and bottom-right corners;
// Escape asks for the keyboard to be handed back. Assistive tools see an image named "Overview",
// described by the columns and rows in view.
class TOverview : public QWidget {
    Q_OBJECT
  public:
    static constexpr int MaxSide = 256;
    using TCellColourHandler = std::function<QRgb(int col, int row)>;

    explicit TOverview(QWidget* parent = nullptr);
    ~TOverview() override;

    void SetOnCellColour(TCellColourHandler handler);
    void SetCounts(int cols, int rows);  // counts >= 1
    int ColCount() const { return FCols; }
    int RowCount() const { return FRows; }
    void CellsChanged(const TGridRect& cells);
    void CellsChanged(const std::vector<TCellPos>& cells);
    void AllCellsChanged();
    void SetViewCells(const TGridRect& cells);
    TGridRect ViewCells() const { return FView; }
    // The cells in view, in words: "Columns 0 to 19, Rows 0 to 13 in view, of 40 x 40 cells".
    QString ViewDescription() const;

    // The picture as it is now shown, brought up to date first.
    const QImage& Picture();
    // The picture's pixels over a block of cells, and the cell under a pixel.
    QRect PixelsOf(const TGridRect& cells) const;
    QPoint CellAt(const QPoint& pos) const;
    // How many of the picture's pixels were drawn so far (work done, not what is shown).
    qint64 DrawnPixels() const { return FDrawnPixels; }

    QSize sizeHint() const override;

  signals:
    void ViewMoveRequested(int col, int row);  // centred on that cell
    // Moved by so many cells across and down, as far as the level allows.
    void ViewScrollRequested(int cols, int rows);
    void KeyboardReturnRequested();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    QSize PictureSize() const;
    void DrawPixels(const QRect& pixels);
    QRect ViewFrame() const;  // the view's rectangle as drawn, in pixels
    void ViewDescriptionChanged();

    TCellColourHandler FCellColour;
    int FCols = 1;
    int FRows = 1;
    QImage FPicture;
    bool FStale = true;
    qint64 FDrawnPixels = 0;
    int FUpdates = 0;  // parts asked to be shown since the last paint
    TGridRect FView{0, 0, 0, 0};
    QPointer<QFocusFrame> FFocusFrame;  // round the picture while it has the focus
};

}  // namespace lodeforge
