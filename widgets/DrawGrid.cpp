#include "widgets/DrawGrid.h"

#include <QBrush>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QScrollBar>
#include <algorithm>

// The selection and the current cell may lie partly or wholly beyond ColCount/RowCount (a program
// can set any rectangle through SetSelection). Such cells are never painted: painting, CellRect
// and the repaint requests all clip to the cells within the counts. The first key or Shift-click
// afterwards clamps the current cell and the anchor into the grid before moving.

namespace lodeforge {

namespace {

constexpr int kAutoScrollIntervalMs = 60;

QColor Silver() {
    return QColor(192, 192, 192);
}
QColor Grey() {
    return QColor(128, 128, 128);
}

// A dotted frame along the cell's edge pixels. It inverts the pixels under the dots, so it shows
// on any cell content.
void DrawFocusRect(QPainter& painter, const QRect& cell) {
    const QBrush dots(Qt::white, Qt::Dense4Pattern);
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.fillRect(QRect(cell.left(), cell.top(), cell.width(), 1), dots);
    painter.fillRect(QRect(cell.left(), cell.bottom(), cell.width(), 1), dots);
    painter.fillRect(QRect(cell.left(), cell.top() + 1, 1, cell.height() - 2), dots);
    painter.fillRect(QRect(cell.right(), cell.top() + 1, 1, cell.height() - 2), dots);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

}  // namespace

TDrawGrid::TDrawGrid(QWidget* parent) : QAbstractScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    // paintEvent fills every pixel itself: the cells, the lines and the area past the last cell.
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    horizontalScrollBar()->setSingleStep(1);
    verticalScrollBar()->setSingleStep(1);
    autoScrollTimer_.setInterval(kAutoScrollIntervalMs);
    connect(&autoScrollTimer_, &QTimer::timeout, this, &TDrawGrid::AutoScrollStep);
    UpdateScrollBars();
}

void TDrawGrid::SetOnDrawCell(DrawCellHandler handler) {
    drawCell_ = std::move(handler);
    viewport()->update();
}

int TDrawGrid::ColCount() const {
    return colCount_;
}
int TDrawGrid::RowCount() const {
    return rowCount_;
}

void TDrawGrid::SetColCount(int count) {
    ChangeCount(colCount_, count);
}

void TDrawGrid::SetRowCount(int count) {
    ChangeCount(rowCount_, count);
}

// A real change of a count moves the current cell inside the new extent and collapses the
// selection onto it; setting the same count again changes nothing.
void TDrawGrid::ChangeCount(int& counted, int count) {
    count = std::max(1, count);
    if (count == counted) {
        return;
    }
    counted = count;
    UpdateScrollBars();
    viewport()->update();
    const QPoint current = ClampIntoGrid(current_);
    ChangeSelection(current, current);
}

int TDrawGrid::Col() const {
    return current_.x();
}
int TDrawGrid::Row() const {
    return current_.y();
}

TGridRect TDrawGrid::Selection() const {
    return TGridRect{std::min(anchor_.x(), current_.x()), std::min(anchor_.y(), current_.y()),
                     std::max(anchor_.x(), current_.x()), std::max(anchor_.y(), current_.y())};
}

void TDrawGrid::SetSelection(const TGridRect& rect) {
    ChangeSelection(QPoint(rect.Left, rect.Top), QPoint(rect.Right, rect.Bottom));
}

QRect TDrawGrid::CellRect(int col, int row) const {
    return CellsRectInViewport(TGridRect{col, row, col, row});
}

void TDrawGrid::Refresh() {
    viewport()->repaint();
}

void TDrawGrid::PaintCellNow(int col, int row, TGridDrawState state) {
    PaintCellsNow(TGridRect{col, row, col, row}, state);
}

void TDrawGrid::PaintCellsNow(const TGridRect& cells, TGridDrawState state) {
    const QRect pixels = CellsRectInViewport(cells);
    if (pixels.isEmpty()) {
        return;
    }
    // The repaint also flushes any other pending updates of the window; only these cells take
    // the given state, the others are drawn with their own.
    overrideCells_ = cells;
    overrideState_ = state;
    viewport()->repaint(pixels);
    overrideCells_.reset();
}

int TDrawGrid::LeftCol() const {
    return horizontalScrollBar()->value();
}
int TDrawGrid::TopRow() const {
    return verticalScrollBar()->value();
}

// A cell counts as visible when its first pixel lies inside the viewport.
int TDrawGrid::VisibleColCount() const {
    const int inView = (viewport()->width() + kPitch - 1) / kPitch;
    return std::clamp(colCount_ - LeftCol(), 0, inView);
}

int TDrawGrid::VisibleRowCount() const {
    const int inView = (viewport()->height() + kPitch - 1) / kPitch;
    return std::clamp(rowCount_ - TopRow(), 0, inView);
}

TGridRect TDrawGrid::CellsInView() const {
    return {LeftCol(), TopRow(), LeftCol() + VisibleColCount() - 1,
            TopRow() + VisibleRowCount() - 1};
}

int TDrawGrid::FullyVisibleColCount() const {
    return std::max(1, (viewport()->width() + kLineWidth) / kPitch);
}

int TDrawGrid::FullyVisibleRowCount() const {
    return std::max(1, (viewport()->height() + kLineWidth) / kPitch);
}

std::optional<TGridRect> TDrawGrid::VisibleCellsIn(const QRect& viewportRect) const {
    const QRect area = viewportRect & viewport()->rect();
    if (area.isEmpty()) {
        return std::nullopt;
    }
    const TGridRect cells{LeftCol() + area.left() / kPitch, TopRow() + area.top() / kPitch,
                          std::min(colCount_ - 1, LeftCol() + area.right() / kPitch),
                          std::min(rowCount_ - 1, TopRow() + area.bottom() / kPitch)};
    if (cells.Right < cells.Left || cells.Bottom < cells.Top) {
        return std::nullopt;
    }
    return cells;
}

QRect TDrawGrid::CellsRectInViewport(const TGridRect& cells) const {
    // Clip in cell units first, so far-off cell indices cannot overflow pixel coordinates. The
    // columns are decided before the rows are looked at: editing asks this for every cell it
    // changes, and most of those lie out of view.
    // The last column and row in view are those VisibleColCount() and VisibleRowCount() give.
    const QRect view = viewport()->rect();
    const int leftCol = LeftCol();
    const int left = std::max(cells.Left, leftCol);
    const int right =
        std::min({cells.Right, colCount_ - 1, leftCol + (view.width() + kPitch - 1) / kPitch - 1});
    if (right < left) {
        return QRect();
    }
    const int topRow = TopRow();
    const int top = std::max(cells.Top, topRow);
    const int bottom =
        std::min({cells.Bottom, rowCount_ - 1, topRow + (view.height() + kPitch - 1) / kPitch - 1});
    if (bottom < top) {
        return QRect();
    }
    const QRect pixels(QPoint((left - leftCol) * kPitch, (top - topRow) * kPitch),
                       QPoint((right - leftCol) * kPitch + kCellSize - 1,
                              (bottom - topRow) * kPitch + kCellSize - 1));
    return pixels & view;
}

QPoint TDrawGrid::CellAt(const QPoint& viewportPos) const {
    return QPoint(LeftCol() + viewportPos.x() / kPitch, TopRow() + viewportPos.y() / kPitch);
}

QPoint TDrawGrid::CellAtDragPos() const {
    const QRect area = viewport()->rect();
    return CellAt(QPoint(std::clamp(lastDragPos_.x(), 0, area.right()),
                         std::clamp(lastDragPos_.y(), 0, area.bottom())));
}

bool TDrawGrid::IsInGrid(const QPoint& cell) const {
    return cell.x() >= 0 && cell.x() < colCount_ && cell.y() >= 0 && cell.y() < rowCount_;
}

QPoint TDrawGrid::ClampIntoGrid(const QPoint& cell) const {
    return QPoint(std::clamp(cell.x(), 0, colCount_ - 1), std::clamp(cell.y(), 0, rowCount_ - 1));
}

void TDrawGrid::UpdateScrollBars() {
    const int fullCols = FullyVisibleColCount();
    const int fullRows = FullyVisibleRowCount();
    horizontalScrollBar()->setRange(0, std::max(0, colCount_ - fullCols));
    horizontalScrollBar()->setPageStep(fullCols);
    verticalScrollBar()->setRange(0, std::max(0, rowCount_ - fullRows));
    verticalScrollBar()->setPageStep(fullRows);
}

void TDrawGrid::ScrollIntoView(const QPoint& cell) {
    const auto bringIntoView = [](QScrollBar* bar, int index, int fullyVisible) {
        if (index < bar->value()) {
            bar->setValue(index);
        } else if (index >= bar->value() + fullyVisible) {
            bar->setValue(index - fullyVisible + 1);
        }
    };
    bringIntoView(horizontalScrollBar(), cell.x(), FullyVisibleColCount());
    bringIntoView(verticalScrollBar(), cell.y(), FullyVisibleRowCount());
}

void TDrawGrid::ChangeSelection(const QPoint& anchor, const QPoint& current) {
    if (anchor == anchor_ && current == current_) {
        return;
    }
    const TGridRect oldSelection = Selection();
    const QPoint oldCurrent = current_;
    anchor_ = anchor;
    current_ = current;

    // Repaint the cells that entered or left the selection, and the cells that gained or lost
    // the focus mark.
    QRegion dirty =
        QRegion(CellsRectInViewport(oldSelection)).xored(QRegion(CellsRectInViewport(Selection())));
    if (hasFocus() && oldCurrent != current_) {
        dirty += CellRect(oldCurrent.x(), oldCurrent.y());
        dirty += CellRect(current_.x(), current_.y());
    }
    if (!dirty.isEmpty()) {
        viewport()->update(dirty);
    }
    emit SelectionChanged();
}

void TDrawGrid::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const QColor widgetColour = palette().color(QPalette::Button);
    const QColor lineColour = widgetColour == Silver() ? Grey() : Silver();
    const TGridRect selection = Selection();
    const bool focused = hasFocus();
    // The cells with their lines end here; past them the widget's colour shows.
    const int cellsEndX = VisibleColCount() * kPitch;
    const int cellsEndY = VisibleRowCount() * kPitch;

    for (const QRect& area : event->region()) {
        // Each pixel is drawn once even where a cell straddles two rectangles of the region, so
        // the inverting focus frame is never undone by a second pass.
        painter.setClipRect(area);
        painter.fillRect(area & QRect(cellsEndX, 0, area.right() + 1, area.bottom() + 1),
                         widgetColour);
        painter.fillRect(area & QRect(0, cellsEndY, cellsEndX, area.bottom() + 1), widgetColour);

        const std::optional<TGridRect> cells = VisibleCellsIn(area);
        if (!cells) {
            continue;
        }
        const int boxLeft = (cells->Left - LeftCol()) * kPitch;
        const int boxTop = (cells->Top - TopRow()) * kPitch;
        const int boxWidth = cells->Width() * kPitch;
        const int boxHeight = cells->Height() * kPitch;
        for (int col = cells->Left; col <= cells->Right; ++col) {
            const int lineX = (col - LeftCol()) * kPitch + kCellSize;
            painter.fillRect(QRect(lineX, boxTop, kLineWidth, boxHeight), lineColour);
        }
        for (int row = cells->Top; row <= cells->Bottom; ++row) {
            const int lineY = (row - TopRow()) * kPitch + kCellSize;
            painter.fillRect(QRect(boxLeft, lineY, boxWidth, kLineWidth), lineColour);
        }

        for (int row = cells->Top; row <= cells->Bottom; ++row) {
            for (int col = cells->Left; col <= cells->Right; ++col) {
                const QRect rect((col - LeftCol()) * kPitch, (row - TopRow()) * kPitch, kCellSize,
                                 kCellSize);
                const bool isCurrent = col == current_.x() && row == current_.y();
                TGridDrawState state;
                if (overrideCells_ && overrideCells_->Contains(col, row)) {
                    state = overrideState_;
                } else {
                    state.setFlag(gdSelected, selection.Contains(col, row));
                    state.setFlag(gdFocused, focused && isCurrent);
                }
                if (drawCell_) {
                    drawCell_(painter, col, row, rect, state);
                } else {
                    painter.fillRect(rect, widgetColour);
                }
                if (focused && isCurrent) {
                    DrawFocusRect(painter, rect);
                }
            }
        }
    }
}

void TDrawGrid::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

void TDrawGrid::scrollContentsBy(int dx, int dy) {
    viewport()->scroll(dx * kPitch, dy * kPitch);
}

// The pressed cell becomes and stays the current cell; the pointer moves the opposite corner. A
// Shift-click keeps the current cell and spans to the clicked one.
void TDrawGrid::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (event->button() != Qt::LeftButton || !viewport()->rect().contains(pos)) {
        return;
    }
    const QPoint cell = CellAt(pos);
    if (!IsInGrid(cell)) {
        return;
    }
    setFocus(Qt::MouseFocusReason);
    const bool extend = event->modifiers() & Qt::ShiftModifier;
    ChangeSelection(cell, extend ? ClampIntoGrid(current_) : cell);
    dragging_ = true;
    lastDragPos_ = pos;
}

// A second press within the double-click time is a press like any other.
void TDrawGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    mousePressEvent(event);
}

void TDrawGrid::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_ || !(event->buttons() & Qt::LeftButton)) {
        return;
    }
    lastDragPos_ = event->position().toPoint();
    ChangeSelection(ClampIntoGrid(CellAtDragPos()), current_);
    if (viewport()->rect().contains(lastDragPos_)) {
        autoScrollTimer_.stop();
    } else if (!autoScrollTimer_.isActive()) {
        autoScrollTimer_.start();
    }
}

void TDrawGrid::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        dragging_ = false;
        autoScrollTimer_.stop();
    }
}

// While the pointer is outside the viewport during a drag, each tick moves the dragged corner one
// step towards it and scrolls that corner into view; the current cell stays where it was pressed.
void TDrawGrid::AutoScrollStep() {
    const QRect area = viewport()->rect();
    QPoint cell = CellAtDragPos();
    if (lastDragPos_.x() < 0) {
        cell.setX(anchor_.x() - 1);
    } else if (lastDragPos_.x() > area.right()) {
        cell.setX(anchor_.x() + 1);
    }
    if (lastDragPos_.y() < 0) {
        cell.setY(anchor_.y() - 1);
    } else if (lastDragPos_.y() > area.bottom()) {
        cell.setY(anchor_.y() + 1);
    }
    ChangeSelection(ClampIntoGrid(cell), current_);
    ScrollIntoView(anchor_);
}

void TDrawGrid::keyPressEvent(QKeyEvent* event) {
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const QPoint from = ClampIntoGrid(current_);
    QPoint to = from;
    switch (event->key()) {
        case Qt::Key_Left:
            to.rx() -= 1;
            break;
        case Qt::Key_Right:
            to.rx() += 1;
            break;
        case Qt::Key_Up:
            to.ry() -= 1;
            break;
        case Qt::Key_Down:
            to.ry() += 1;
            break;
        case Qt::Key_Home:
            to = QPoint(0, ctrl ? 0 : from.y());
            break;
        case Qt::Key_End:
            to = QPoint(colCount_ - 1, ctrl ? rowCount_ - 1 : from.y());
            break;
        case Qt::Key_PageUp:
            to.ry() -= FullyVisibleRowCount();
            break;
        case Qt::Key_PageDown:
            to.ry() += FullyVisibleRowCount();
            break;
        default:
            event->ignore();
            return;
    }
    const bool extend = event->modifiers() & Qt::ShiftModifier;
    to = ClampIntoGrid(to);
    ChangeSelection(extend ? ClampIntoGrid(anchor_) : to, to);
    ScrollIntoView(current_);
}

void TDrawGrid::keyReleaseEvent(QKeyEvent* event) {
    if (!event->isAutoRepeat()) {
        emit KeyReleased(event->key(), event->modifiers());
    }
    QAbstractScrollArea::keyReleaseEvent(event);
}

void TDrawGrid::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update(CellRect(current_.x(), current_.y()));
}

void TDrawGrid::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update(CellRect(current_.x(), current_.y()));
}

}  // namespace lodeforge
