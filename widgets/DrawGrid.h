#pragma once

#include <QAbstractScrollArea>
#include <QFlags>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QTimer>
#include <array>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "common/GridRect.h"

class QPainter;

namespace lodeforge {

enum TGridDrawStateFlag { gdSelected = 1, gdFocused = 2, gdFixed = 4 };
Q_DECLARE_FLAGS(TGridDrawState, TGridDrawStateFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TGridDrawState)

// A grid of equal owner-drawn cells (32x32 px at 100 %, zoomable from 8 to 64 px; 1-px grid
// lines at every zoom) that scrolls in whole cells. It keeps a current cell and a rectangular
// selection spanned from an anchor to the current cell; what a cell shows is left to the
// draw-cell handler.
class TDrawGrid : public QAbstractScrollArea {
    Q_OBJECT
  public:
    using DrawCellHandler =
        std::function<void(QPainter&, int col, int row, const QRect& rect, TGridDrawState state)>;

    // The cell as an opaque Format_RGB32 image of CellSize() x CellSize() pixels, exactly what
    // the draw-cell handler paints for it.
    using CellImageHandler = std::function<const QImage&(int col, int row, TGridDrawState state)>;
    // What a cell holds, in words, for assistive tools (DrawGridAccessible.h).
    using CellNameHandler = std::function<QString(int col, int row)>;

    static constexpr int DefaultCellSize = 32;  // at 100 %
    static constexpr int GridLineWidth = 1;
    static constexpr int DefaultPitch = DefaultCellSize + GridLineWidth;  // at 100 %
    // The zoom's steps, as cell sizes: 25 % to 200 %.
    static constexpr std::array<int, 7> ZoomCellSizes{8, 16, 24, 32, 40, 48, 64};

    explicit TDrawGrid(QWidget* parent = nullptr);

    void SetOnDrawCell(DrawCellHandler handler);
    // Optional. Below 100 % a view holds many times more cells; with this handler set they are
    // copied from these images instead of being painted one by one, which keeps a frame fast.
    void SetOnCellImage(CellImageHandler handler);
    void SetOnCellName(CellNameHandler handler) { FCellName = std::move(handler); }
    const CellNameHandler& OnCellName() const { return FCellName; }

    int ColCount() const;
    void SetColCount(int count);  // counts >= 1
    int RowCount() const;
    void SetRowCount(int count);

    int Col() const;  // the current cell
    int Row() const;

    TGridRect Selection() const;
    // Anchor = rect's top-left, current cell = its bottom-right, stored as given: no clamping to
    // the counts and no scrolling.
    void SetSelection(const TGridRect& rect);
    // Whether a drag held past the viewport's edge is scrolling the view.
    bool AutoScrolling() const { return FAutoScrollTimer.isActive(); }

    // Viewport coordinates; QRect() when the cell is wholly out of view.
    QRect CellRect(int col, int row) const;

    // Synchronous repaint of every visible cell before it returns.
    void Refresh();
    // Synchronous repaint of one cell, nothing when it is out of view. The handler gets exactly
    // `state`, whatever the selection; the focus frame still follows the grid's own focus.
    void PaintCellNow(int col, int row, TGridDrawState state);
    // Synchronous repaint of the visible part of a block of cells; the handler gets exactly
    // `state` for each.
    void PaintCellsNow(const TGridRect& cells, TGridDrawState state);
    // The same, each cell in its own state (selected where the selection holds it).
    void PaintCellsNow(const TGridRect& cells);

    int CellSize() const;  // pixels, without the grid line
    int Pitch() const;     // CellSize() plus the line
    int ZoomPercent() const;
    // Zoom steps. They keep the cell under `viewportPos` under it, as far as whole-cell
    // scrolling allows; without a position, the current cell when in view, or the view's centre.
    void ZoomIn();
    void ZoomOut();
    void ZoomToActualSize();
    void SetCellSize(int size, const QPoint& viewportPos);  // size one of ZoomCellSizes

    int LeftCol() const;  // first visible column/row (scrolling is in whole cells)
    int TopRow() const;
    int VisibleColCount() const;  // fully or partly visible
    int VisibleRowCount() const;
    // The cells fully or partly in view; Width() or Height() is 0 when no cell is.
    TGridRect CellsInView() const;

  signals:
    void KeyReleased(int key, Qt::KeyboardModifiers modifiers);  // not for auto-repeat releases
    void SelectionChanged();
    void ZoomChanged();
    // The cell under the mouse pointer; -1, -1 when the pointer is over no cell.
    void PointerCellChanged(int col, int row);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    void ChangeCount(int& counted, int count);
    void ZoomBy(int steps, const QPoint& viewportPos);
    QPoint ZoomCentre() const;
    TGridDrawState StateOf(int col, int row, const TGridRect& selection, bool focused) const;
    // Paints the part in `area` of `cells`, with their lines, from the cell images (see
    // SetOnCellImage).
    void PaintCellImages(QPainter& painter, const QRect& area, const TGridRect& cells,
                         const TGridRect& selection, bool focused, const QColor& lineColour);
    void UpdatePointerCell(const QPoint& viewportPos);
    // The cells in view (and within the counts) whose cell-plus-line box meets `viewportRect`.
    std::optional<TGridRect> VisibleCellsIn(const QRect& viewportRect) const;
    // The on-screen part of a block of cells, without its trailing grid lines.
    QRect CellsRectInViewport(const TGridRect& cells) const;
    QPoint CellAt(const QPoint& viewportPos) const;  // viewportPos lies inside the viewport
    // The position moved to the nearest viewport pixel when outside the viewport.
    QPoint IntoViewport(const QPoint& viewportPos) const;
    // The cell under the drag position moved into the viewport.
    QPoint CellAtDragPos() const;
    bool IsInGrid(const QPoint& cell) const;
    QPoint ClampIntoGrid(const QPoint& cell) const;
    int FullyVisibleColCount() const;  // at least 1, for paging and scrolling
    int FullyVisibleRowCount() const;
    void UpdateScrollBars();
    void ScrollIntoView(const QPoint& cell);
    void ChangeSelection(const QPoint& anchor, const QPoint& current);
    void AutoScrollStep();

    DrawCellHandler FDrawCell;
    CellImageHandler FCellImage;
    CellNameHandler FCellName;
    QImage FCellImageFrame;  // PaintCellImages' buffer, kept between paints
    std::vector<std::pair<const uchar*, qsizetype>> FCellImageRow;  // bits and bytes per line
    int FCellSize = DefaultCellSize;
    int FColCount = 5;
    int FRowCount = 5;
    // The selection spans these two corners. The keys move the current cell; a drag moves the
    // anchor while the pressed cell stays current.
    QPoint FAnchor{0, 0};
    QPoint FCurrent{0, 0};
    bool FDragging = false;
    QPoint FLastDragPos;
    bool FPanning = false;  // the middle button drags the view
    QPoint FPanStart;       // where the pan began, and the first cell in view then
    QPoint FPanOrigin;
    int FWheelRemainder = 0;  // angle delta short of a whole notch, kept for the next event
    QPoint FPointerPos{-1, -1};
    QPoint FPointerCell{-1, -1};
    QTimer FAutoScrollTimer;
    // Set only during PaintCellsNow's repaint: these cells are drawn with FOverrideState.
    std::optional<TGridRect> FOverrideCells;
    TGridDrawState FOverrideState;
};

}  // namespace lodeforge
