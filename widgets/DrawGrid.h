#pragma once

#include <QAbstractScrollArea>
#include <QCursor>
#include <QFlags>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>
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

// What a left-button press and drag does in the grid.
enum class TGridGesture {
    Select,     // selects cells: press, drag, Shift-click (the default)
    Stroke,     // reports the cells the pointer crosses while the button is down
    Rectangle,  // outlines the rectangle dragged from the pressed cell; reports it on release
    Click,      // reports the pressed cell
};

// A grid of equal owner-drawn cells (32x32 px at 100 %, zoomable from 64 px a cell down to 4
// cells a pixel; 1-px grid lines from 25 % up, none below) that scrolls in whole cells, or below
// one pixel a cell in whole pixels. It keeps a current cell and a rectangular selection spanned
// from an anchor to the current cell; what a cell shows is left to the draw-cell handler.
class TDrawGrid : public QAbstractScrollArea {
    Q_OBJECT
  public:
    using TDrawCellHandler =
        std::function<void(QPainter&, int col, int row, const QRect& rect, TGridDrawState state)>;

    // The cell as an opaque Format_RGB32 image of CellSize() x CellSize() pixels, exactly what
    // the draw-cell handler paints for it.
    using TCellImageHandler = std::function<const QImage&(int col, int row, TGridDrawState state)>;
    // What a cell holds, in words, for assistive tools (DrawGridAccessible.h).
    using TCellNameHandler = std::function<QString(int col, int row)>;

    static constexpr int DefaultCellSize = 32;  // at 100 %
    static constexpr int GridLineWidth = 1;
    static constexpr int DefaultPitch = DefaultCellSize + GridLineWidth;  // at 100 %
    // The zoom's steps with grid lines, as cell sizes: 25 % to 200 %.
    static constexpr std::array<int, 7> ZoomCellSizes{8, 16, 24, 32, 40, 48, 64};
    // Every zoom step, smallest first: below 25 % cells touch (no grid lines) and shrink to a
    // pixel, then 2 and 4 cells across and down share a pixel.
    struct TZoomStep {
        int CellSize;       // pixels a side of a cell; 1 below one pixel a cell
        int CellsPerPixel;  // cells a side of a pixel; 1 from one pixel a cell up
    };
    static constexpr std::array<TZoomStep, 12> ZoomSteps{{{1, 4},
                                                          {1, 2},
                                                          {1, 1},
                                                          {2, 1},
                                                          {4, 1},
                                                          {8, 1},
                                                          {16, 1},
                                                          {24, 1},
                                                          {32, 1},
                                                          {40, 1},
                                                          {48, 1},
                                                          {64, 1}}};
    static constexpr int SmallestLinedCellSize = 8;  // below it no grid lines are drawn

    explicit TDrawGrid(QWidget* parent = nullptr);

    void SetOnDrawCell(TDrawCellHandler handler);
    // Optional. With this handler set the cells are copied from these images, at every zoom
    // step, instead of being painted one by one through the draw-cell handler: the pixels go
    // straight into the window's backing store, lines included, which keeps a frame fast (below
    // 100 % a view holds many times more cells). The focus frame is drawn over the copy.
    // At one pixel a cell and below, the grid keeps each cell's 1 x 1 image (asked for in the
    // plain state) as the level's colours; PaintCellsNow and Refresh tell it which changed.
    void SetOnCellImage(TCellImageHandler handler);
    // Optional, beside the cell images: writes the colour of each of `cells` in `state` (the
    // pixel of its 1 x 1 image) into `into` at `at`, a pixel a cell, row by row. At one pixel a
    // cell the grid takes a block's colours so in one call, where a call a cell would cost more
    // than the colours themselves.
    using TCellColoursHandler =
        std::function<void(const TGridRect& cells, TGridDrawState state, QImage& into, QPoint at)>;
    void SetOnCellColours(TCellColoursHandler handler) { FCellColours = std::move(handler); }
    void SetOnCellName(TCellNameHandler handler) { FCellName = std::move(handler); }
    const TCellNameHandler& OnCellName() const { return FCellName; }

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

    // ---- Gestures: the pointer tools' presses and drags, reported as cells ----
    // A change ends a gesture in progress: a stroke is reported ended, a rectangle dropped.
    void SetGesture(TGridGesture gesture);
    TGridGesture Gesture() const { return FGesture; }
    // The pointer's shape over the cells; the middle-button pan shows its own while it lasts.
    void SetPointerShape(const QCursor& shape);
    // The rectangle being dragged with the Rectangle gesture, if any.
    std::optional<TGridRect> DraggedRectangle() const;

    // A block of `cells` shown at the cell under the pointer, its top-left cell there, cut off at
    // the counts: from 25 % up its cells half see-through over the level's, at every zoom its
    // outline. `cellImage(col, row)` is block cell (col, row) at CellSize(), as the cell images
    // are; it is asked while the grid paints. An empty size shows none.
    using TPreviewCellHandler = std::function<const QImage&(int col, int row)>;
    void SetPointerPreview(QSize cells, TPreviewCellHandler cellImage);
    void ClearPointerPreview();
    // The cells the block covers now; none while the pointer is over no cell.
    std::optional<TGridRect> PreviewCells() const;

    // Viewport coordinates; QRect() when the cell is wholly out of view.
    QRect CellRect(int col, int row) const;

    // Synchronous repaint of every visible cell before it returns; any cell may have changed.
    // The view past the last column and row is left as it is.
    void Refresh();
    // Synchronous repaint of the visible part of a block of cells (one cell or more), each in
    // its own state (selected where the selection holds it); nothing for cells out of view. The
    // cells may have changed, also those out of view.
    void PaintCellsNow(const TGridRect& cells);
    // The same for many single cells and blocks at once (thousands of cells scattered over a
    // large level), in one repaint. The cells come in column then row order: only those of the
    // columns in view are looked at.
    void PaintCellsNow(const std::vector<TCellPos>& cells, const std::vector<TGridRect>& blocks);

    int CellSize() const { return FCellSize; }  // pixels, without the grid line
    int Pitch() const;                          // CellSize() plus the line, where there is one
    int CellsPerPixel() const;                  // 1 from one pixel a cell up
    int LineWidth() const;                      // GridLineWidth from 25 % up, 0 below
    int ZoomPercent() const;                    // rounded down
    double ZoomPercentage() const;              // exact: 12.5, 6.25, ...
    int ZoomStepIndex() const;                  // into ZoomSteps
    // Zoom steps. They keep the cell under `viewportPos` under it, at every step: where the
    // level's edge would not let it stay, the view reaches before the level's first column or
    // row (a band of the grid's colour before the viewport, Lead()) or past its last, until it is
    // scrolled back. Without a position: the current cell when in view, or the view's centre.
    void ZoomIn();
    void ZoomOut();
    void ZoomToActualSize();
    void SetCellSize(int size, const QPoint& viewportPos);  // size one of ZoomSteps' sizes
    void SetZoomStep(int index, const QPoint& viewportPos);
    // The largest step at which every column and row is wholly in the grid's area (scroll bars
    // gone), scrolled to the top-left cell; the smallest step when none fits.
    void FitLevel();
    // Scrolls so that `cell` is as near the view's centre as the scroll range allows.
    void CentreOn(const QPoint& cell);
    // Scrolls by about `cols` across and `rows` down, at least a scroll step where not 0, as
    // far as the scroll range allows; the current cell and the selection stay.
    void ScrollByCells(int cols, int rows);
    // The outline drawn around the selection below 100 %: a colour none of the editor's
    // pictures comes near.
    static QColor SelectionOutlineColour();

    // Blocks of cells outlined in a colour of their own (MarkOutlineColour) over the cells, so
    // that they stand out whatever the cells hold (a merge's unresolved conflicts); replaces the
    // blocks marked before.
    void SetMarkedCells(std::vector<TGridRect> blocks);
    const std::vector<TGridRect>& MarkedCells() const { return FMarkedCells; }
    static QColor MarkOutlineColour();

    // The room before the level's first column and row, in pixels: the viewport starts this far
    // right and down in the grid's area. (0, 0) unless a zoom step put the view there.
    QPoint Lead() const;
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
    // The cells in view may be others: the view scrolled, zoomed or changed its size.
    void ViewChanged();
    // The cell under the mouse pointer; -1, -1 when the pointer is over no cell.
    void PointerCellChanged(int col, int row);
    // A key press the grid has no use of itself, not for auto-repeat presses.
    void KeyPressed(int key, Qt::KeyboardModifiers modifiers);
    // The Stroke gesture: the pressed cell; then the cells the pointer crossed since the last
    // report, in order, each touching the one before, none left out however fast the pointer
    // moves (a drag past an edge scrolls the view and goes on); then the release.
    void StrokeBegun(int col, int row);
    void StrokeCrossed(const std::vector<QPoint>& cells);
    void StrokeEnded();
    // The Rectangle gesture's rectangle, from the pressed cell to the cell released over.
    void RectangleDragged(const TGridRect& cells);
    // The Click gesture's pressed cell.
    void CellClicked(int col, int row);
    // A right-button press on a cell, whatever the gesture.
    void CellRightClicked(int col, int row);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;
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
    // Without cell images, from 25 % up: the lines, then each cell through the handler.
    void PaintLinedCells(QPainter& painter, const TGridRect& cells, const TGridRect& selection,
                         bool focused, const QColor& widgetColour, const QColor& lineColour);
    // Below 25 %, from 4 and 2 pixels a cell: the cell images side by side, no lines.
    void PaintSmallCellImages(QPainter& painter, const QRect& area, const TGridRect& cells,
                              const TGridRect& selection, bool focused);
    // From one pixel a cell down: the level's colours (FColours) copied, the pixels over cells
    // in a state of their own (selected, or the current cell) worked out afresh.
    void PaintCellColours(QPainter& painter, const QRect& area, const TGridRect& cells,
                          const TGridRect& selection, bool focused);
    // Without cell images below 25 %: each cell, or a pixel's top-left cell, through the handler.
    void PaintSmallCells(QPainter& painter, const TGridRect& cells, const TGridRect& selection,
                         bool focused, const QColor& widgetColour);
    QRgb CellColour(int col, int row, TGridDrawState state);
    // FColours and the reduced images made for the counts, or brought up to date.
    void UpdateColours();
    void UpdateColours(const TGridRect& cells);
    // The 1-px ring around the selection below 100 %, in viewport coordinates; empty above.
    QRegion SelectionOutline(const TGridRect& selection) const;
    // Below 25 %, the frame marking `cell` as current while the grid has the focus, in viewport
    // coordinates; empty from 25 % up.
    QRegion FocusMark(const QPoint& cell) const;
    int UnitCells() const;   // cells in a scroll step: 1, or CellsPerPixel() below a pixel
    int UnitPixels() const;  // pixels of a scroll step: Pitch(), or 1 below a pixel
    // Viewport x of a column / y of a row, as 64-bit for far-off cells.
    qint64 ColX(int col) const;
    qint64 RowY(int row) const;
    void SetScrollCells(int leftCol, int topRow);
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
    // Scroll steps wholly in the grid's area (the viewport and any room before the level), and
    // the largest scroll values of the level's own range.
    QSize FullPage() const;
    QPoint OwnMaximum() const;
    // The viewport moved by the room before the level that the scroll values ask for.
    void UpdateLead();
    void GiveUpOverscroll();
    void ScrollIntoView(const QPoint& cell);
    void ChangeSelection(const QPoint& anchor, const QPoint& current);
    void AutoScrollStep();
    // Gestures other than Select.
    void GesturePress(const QPoint& cell);
    void GestureDragTo(const QPoint& cell);
    void GestureRelease();
    void EndGesture();
    void UpdateRectangleOutline(const std::optional<TGridRect>& before);
    void PaintRectangleOutline(QPainter& painter);
    void PaintMarkedCells(QPainter& painter);
    void PaintPointerPreview(QPainter& painter);
    void UpdatePreview(const std::optional<TGridRect>& before,
                       const std::optional<TGridRect>& after);
    // A light band between two dark ones along the inside of a block of cells.
    void PaintOutline(QPainter& painter, const TGridRect& cells);
    QRegion OutlineRegion(const TGridRect& cells) const;

    TDrawCellHandler FDrawCell;
    TCellImageHandler FCellImage;
    TCellColoursHandler FCellColours;
    TCellNameHandler FCellName;
    QImage FCellImageFrame;  // PaintCellImages' buffer, kept between paints
    std::vector<TGridRect> FMarkedCells;
    std::vector<QRect> FPaintRects;  // PaintCellsNow's cells in view, kept between repaints
    std::vector<std::pair<const uchar*, qsizetype>> FCellImageRow;  // bits and bytes per line
    int FCellSize = DefaultCellSize;
    int FCellsPerPixel = 1;
    // The level's colours, a pixel a cell (each cell's 1 x 1 image in the plain state), and
    // reduced to 2 and 4 cells a pixel: made when first shown, kept up to date while shown,
    // marked stale by any change while not.
    QImage FColours;
    QImage FReduced[2];
    QRect FReducedStale;     // the cells whose reduced pixels are not made yet
    QImage FSelectionPatch;  // PaintCellColours' pixels of the selected cells
    bool FColoursStale = true;
    int FColCount = 5;
    int FRowCount = 5;
    // The selection spans these two corners. The keys move the current cell; a drag moves the
    // anchor while the pressed cell stays current.
    QPoint FAnchor{0, 0};
    QPoint FCurrent{0, 0};
    bool FDragging = false;
    QPoint FLastDragPos;
    bool FPanning = false;  // the middle button drags the view
    QPoint FPanStart;       // where the pan began, and the scroll bars' values then
    QPoint FPanOrigin;
    // A zoom step took the view beyond the level's own scroll range, which holds it meanwhile.
    bool FOverscrolled = false;
    bool FZooming = false;
    QPoint FLead;             // the viewport's margins: Lead() as last applied
    int FWheelRemainder = 0;  // angle delta short of a whole notch, kept for the next event
    // Wheel travel, in 1/120 px, short of a whole scroll step (across, down).
    QPoint FWheelTravel;
    QPoint FPointerPos{-1, -1};
    QPoint FPointerCell{-1, -1};
    QTimer FAutoScrollTimer;
    TGridGesture FGesture = TGridGesture::Select;
    std::optional<QCursor> FPointerShape;  // none: the widget's own
    bool FGestureDragging = false;
    QSize FPreviewSize;
    TPreviewCellHandler FPreviewCell;  // empty: no preview
    QPoint FGestureStart;              // the pressed cell
    QPoint FGestureCell;               // the cell the drag reached
};

}  // namespace lodeforge
