#include "widgets/DrawGrid.h"

#include <QApplication>
#include <QBrush>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cstring>

#include "widgets/DrawGridAccessible.h"

// The selection and the current cell may lie partly or wholly beyond ColCount/RowCount (a program
// can set any rectangle through SetSelection). Such cells are never painted: painting, CellRect
// and the repaint requests all clip to the cells within the counts. The first key or Shift-click
// afterwards clamps the current cell and the anchor into the grid before moving.

namespace lodeforge {

namespace {

constexpr int AutoScrollIntervalMs = 60;
constexpr int WheelNotch = 120;  // angle delta of one wheel notch

// Cells an auto-scroll tick moves with the pointer `distance` pixels past the view's edge: one
// at the edge, growing with the square of the distance, so that a short reach moves precisely
// and a long one crosses a 1000-row level in a few seconds (150 px: 46 cells a tick).
int AutoScrollCells(int distance) {
    const double reach = distance / 24.0;
    return 1 + static_cast<int>(reach + reach * reach);
}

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

using TCellBits = std::pair<const uchar*, qsizetype>;  // a cell image's bits, bytes per line

// Pixel row `y` of `count` whole cells, each followed by its vertical line. The cell size is
// fixed at compile time, so a cell is a few wide moves rather than a library call.
template <int Size>
void CopyWholeCells(QRgb* target, const TCellBits* cells, int count, int y, QRgb line) {
    for (int i = 0; i < count; ++i) {
        std::memcpy(target, cells[i].first + y * cells[i].second, Size * sizeof(QRgb));
        target[Size] = line;
        target += Size + 1;
    }
}

// Pixels `from` to `to` of pixel row `y` of a row of cells, the cells' first pixel at
// target[0]; y == size is the horizontal line below them.
void CopyCellRowPixels(QRgb* target, const std::vector<TCellBits>& cells, int size, int y, int from,
                       int to, QRgb line) {
    if (y == size) {
        std::fill(target + from, target + to + 1, line);
        return;
    }
    const int pitch = size + 1;
    const auto pixel = [&](int x) {
        const auto& [bits, bytesPerLine] = cells[static_cast<std::size_t>(x / pitch)];
        const int inCell = x % pitch;
        return inCell == size ? line
                              : reinterpret_cast<const QRgb*>(bits + y * bytesPerLine)[inCell];
    };
    // Cells cut by the ends of the range go pixel by pixel, the whole ones between them at once.
    const int firstWhole = (from + pitch - 1) / pitch;
    const int endWhole = std::max(firstWhole, (to + 1) / pitch);
    int x = from;
    for (; x <= to && x < firstWhole * pitch; ++x) {
        target[x] = pixel(x);
    }
    if (x > to) {
        return;
    }
    QRgb* whole = target + firstWhole * pitch;
    const TCellBits* first = cells.data() + firstWhole;
    const int count = endWhole - firstWhole;
    switch (size) {
        case 8:
            CopyWholeCells<8>(whole, first, count, y, line);
            break;
        case 16:
            CopyWholeCells<16>(whole, first, count, y, line);
            break;
        case 24:
            CopyWholeCells<24>(whole, first, count, y, line);
            break;
        default:
            for (int i = 0; i < count; ++i, whole += pitch) {
                std::memcpy(whole, first[i].first + y * first[i].second,
                            static_cast<std::size_t>(size) * sizeof(QRgb));
                whole[size] = line;
            }
    }
    for (x = endWhole * pitch; x <= to; ++x) {
        target[x] = pixel(x);
    }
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
    viewport()->setMouseTracking(true);  // the cell under the pointer, also without a button
    FAutoScrollTimer.setInterval(AutoScrollIntervalMs);
    connect(&FAutoScrollTimer, &QTimer::timeout, this, &TDrawGrid::AutoScrollStep);
    UpdateScrollBars();
    MakeAccessible(*this);
}

void TDrawGrid::SetOnDrawCell(DrawCellHandler handler) {
    FDrawCell = std::move(handler);
    viewport()->update();
}

void TDrawGrid::SetOnCellImage(CellImageHandler handler) {
    FCellImage = std::move(handler);
    viewport()->update();
}

int TDrawGrid::ColCount() const {
    return FColCount;
}
int TDrawGrid::RowCount() const {
    return FRowCount;
}

void TDrawGrid::SetColCount(int count) {
    ChangeCount(FColCount, count);
}

void TDrawGrid::SetRowCount(int count) {
    ChangeCount(FRowCount, count);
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
    const QPoint current = ClampIntoGrid(FCurrent);
    ChangeSelection(current, current);
}

int TDrawGrid::Col() const {
    return FCurrent.x();
}
int TDrawGrid::Row() const {
    return FCurrent.y();
}

TGridRect TDrawGrid::Selection() const {
    return TGridRect{std::min(FAnchor.x(), FCurrent.x()), std::min(FAnchor.y(), FCurrent.y()),
                     std::max(FAnchor.x(), FCurrent.x()), std::max(FAnchor.y(), FCurrent.y())};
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
    // The repaint also flushes any other pending updates of the window; only these cells take
    // the given state, the others are drawn with their own.
    FOverrideCells = cells;
    FOverrideState = state;
    PaintCellsNow(cells);
    FOverrideCells.reset();
}

void TDrawGrid::PaintCellsNow(const TGridRect& cells) {
    if (const QRect pixels = CellsRectInViewport(cells); !pixels.isEmpty()) {
        viewport()->repaint(pixels);
    }
}

int TDrawGrid::CellSize() const {
    return FCellSize;
}

int TDrawGrid::Pitch() const {
    return FCellSize + GridLineWidth;
}

int TDrawGrid::ZoomPercent() const {
    return FCellSize * 100 / DefaultCellSize;
}

void TDrawGrid::ZoomIn() {
    ZoomBy(1, ZoomCentre());
}

void TDrawGrid::ZoomOut() {
    ZoomBy(-1, ZoomCentre());
}

void TDrawGrid::ZoomToActualSize() {
    SetCellSize(DefaultCellSize, ZoomCentre());
}

QPoint TDrawGrid::ZoomCentre() const {
    const QRect current = CellRect(FCurrent.x(), FCurrent.y());
    return current.isEmpty() ? viewport()->rect().center() : current.center();
}

void TDrawGrid::ZoomBy(int steps, const QPoint& viewportPos) {
    const auto* step = std::find(ZoomCellSizes.begin(), ZoomCellSizes.end(), FCellSize);
    const auto index = std::clamp<std::ptrdiff_t>(step - ZoomCellSizes.begin() + steps, 0,
                                                  std::ssize(ZoomCellSizes) - 1);
    SetCellSize(ZoomCellSizes[static_cast<std::size_t>(index)], viewportPos);
}

void TDrawGrid::SetCellSize(int size, const QPoint& viewportPos) {
    if (size == FCellSize ||
        std::find(ZoomCellSizes.begin(), ZoomCellSizes.end(), size) == ZoomCellSizes.end()) {
        return;
    }
    const QPoint pos = IntoViewport(viewportPos);
    const QPoint cell = CellAt(pos);
    FCellSize = size;
    UpdateScrollBars();
    horizontalScrollBar()->setValue(cell.x() - pos.x() / Pitch());
    verticalScrollBar()->setValue(cell.y() - pos.y() / Pitch());
    viewport()->update();
    UpdatePointerCell(FPointerPos);
    emit ZoomChanged();
}

int TDrawGrid::LeftCol() const {
    return horizontalScrollBar()->value();
}
int TDrawGrid::TopRow() const {
    return verticalScrollBar()->value();
}

// A cell counts as visible when its first pixel lies inside the viewport.
int TDrawGrid::VisibleColCount() const {
    const int inView = (viewport()->width() + Pitch() - 1) / Pitch();
    return std::clamp(FColCount - LeftCol(), 0, inView);
}

int TDrawGrid::VisibleRowCount() const {
    const int inView = (viewport()->height() + Pitch() - 1) / Pitch();
    return std::clamp(FRowCount - TopRow(), 0, inView);
}

TGridRect TDrawGrid::CellsInView() const {
    return {LeftCol(), TopRow(), LeftCol() + VisibleColCount() - 1,
            TopRow() + VisibleRowCount() - 1};
}

int TDrawGrid::FullyVisibleColCount() const {
    return std::max(1, (viewport()->width() + GridLineWidth) / Pitch());
}

int TDrawGrid::FullyVisibleRowCount() const {
    return std::max(1, (viewport()->height() + GridLineWidth) / Pitch());
}

std::optional<TGridRect> TDrawGrid::VisibleCellsIn(const QRect& viewportRect) const {
    const QRect area = viewportRect & viewport()->rect();
    if (area.isEmpty()) {
        return std::nullopt;
    }
    const TGridRect cells{LeftCol() + area.left() / Pitch(), TopRow() + area.top() / Pitch(),
                          std::min(FColCount - 1, LeftCol() + area.right() / Pitch()),
                          std::min(FRowCount - 1, TopRow() + area.bottom() / Pitch())};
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
    const int right = std::min(
        {cells.Right, FColCount - 1, leftCol + (view.width() + Pitch() - 1) / Pitch() - 1});
    if (right < left) {
        return QRect();
    }
    const int topRow = TopRow();
    const int top = std::max(cells.Top, topRow);
    const int bottom = std::min(
        {cells.Bottom, FRowCount - 1, topRow + (view.height() + Pitch() - 1) / Pitch() - 1});
    if (bottom < top) {
        return QRect();
    }
    const int pitch = Pitch();
    const QRect pixels(QPoint((left - leftCol) * pitch, (top - topRow) * pitch),
                       QPoint((right - leftCol) * pitch + FCellSize - 1,
                              (bottom - topRow) * pitch + FCellSize - 1));
    return pixels & view;
}

QPoint TDrawGrid::CellAt(const QPoint& viewportPos) const {
    return QPoint(LeftCol() + viewportPos.x() / Pitch(), TopRow() + viewportPos.y() / Pitch());
}

QPoint TDrawGrid::IntoViewport(const QPoint& viewportPos) const {
    const QRect area = viewport()->rect();
    return QPoint(std::clamp(viewportPos.x(), 0, area.right()),
                  std::clamp(viewportPos.y(), 0, area.bottom()));
}

QPoint TDrawGrid::CellAtDragPos() const {
    return CellAt(IntoViewport(FLastDragPos));
}

bool TDrawGrid::IsInGrid(const QPoint& cell) const {
    return cell.x() >= 0 && cell.x() < FColCount && cell.y() >= 0 && cell.y() < FRowCount;
}

QPoint TDrawGrid::ClampIntoGrid(const QPoint& cell) const {
    return QPoint(std::clamp(cell.x(), 0, FColCount - 1), std::clamp(cell.y(), 0, FRowCount - 1));
}

void TDrawGrid::UpdateScrollBars() {
    const int fullCols = FullyVisibleColCount();
    const int fullRows = FullyVisibleRowCount();
    horizontalScrollBar()->setRange(0, std::max(0, FColCount - fullCols));
    horizontalScrollBar()->setPageStep(fullCols);
    verticalScrollBar()->setRange(0, std::max(0, FRowCount - fullRows));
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
    if (anchor == FAnchor && current == FCurrent) {
        return;
    }
    const TGridRect oldSelection = Selection();
    const QPoint oldCurrent = FCurrent;
    FAnchor = anchor;
    FCurrent = current;

    // Repaint the cells that entered or left the selection, and the cells that gained or lost
    // the focus mark.
    QRegion dirty =
        QRegion(CellsRectInViewport(oldSelection)).xored(QRegion(CellsRectInViewport(Selection())));
    if (hasFocus() && oldCurrent != FCurrent) {
        dirty += CellRect(oldCurrent.x(), oldCurrent.y());
        dirty += CellRect(FCurrent.x(), FCurrent.y());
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
    const int pitch = Pitch();
    // The cells with their lines end here; past them the widget's colour shows.
    const int cellsEndX = VisibleColCount() * pitch;
    const int cellsEndY = VisibleRowCount() * pitch;
    const bool fromImages = FCellImage && FCellSize < DefaultCellSize;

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
        if (fromImages) {
            PaintCellImages(painter, area, *cells, selection, focused, lineColour);
            if (focused && cells->Contains(FCurrent.x(), FCurrent.y())) {
                DrawFocusRect(painter, CellRect(FCurrent.x(), FCurrent.y()));
            }
            continue;
        }
        const int boxLeft = (cells->Left - LeftCol()) * pitch;
        const int boxTop = (cells->Top - TopRow()) * pitch;
        const int boxWidth = cells->Width() * pitch;
        const int boxHeight = cells->Height() * pitch;
        for (int col = cells->Left; col <= cells->Right; ++col) {
            const int lineX = (col - LeftCol()) * pitch + FCellSize;
            painter.fillRect(QRect(lineX, boxTop, GridLineWidth, boxHeight), lineColour);
        }
        for (int row = cells->Top; row <= cells->Bottom; ++row) {
            const int lineY = (row - TopRow()) * pitch + FCellSize;
            painter.fillRect(QRect(boxLeft, lineY, boxWidth, GridLineWidth), lineColour);
        }

        for (int row = cells->Top; row <= cells->Bottom; ++row) {
            for (int col = cells->Left; col <= cells->Right; ++col) {
                const QRect rect((col - LeftCol()) * pitch, (row - TopRow()) * pitch, FCellSize,
                                 FCellSize);
                if (FDrawCell) {
                    FDrawCell(painter, col, row, rect, StateOf(col, row, selection, focused));
                } else {
                    painter.fillRect(rect, widgetColour);
                }
                if (focused && col == FCurrent.x() && row == FCurrent.y()) {
                    DrawFocusRect(painter, rect);
                }
            }
        }
    }
}

TGridDrawState TDrawGrid::StateOf(int col, int row, const TGridRect& selection,
                                  bool focused) const {
    if (FOverrideCells && FOverrideCells->Contains(col, row)) {
        return FOverrideState;
    }
    TGridDrawState state;
    state.setFlag(gdSelected, selection.Contains(col, row));
    state.setFlag(gdFocused, focused && col == FCurrent.x() && row == FCurrent.y());
    return state;
}

// Builds the cells' pixels, lines included, row by row in a buffer and draws it in one go: at
// 8 px a cell a painter call per cell would cost more than all the pixels together.
void TDrawGrid::PaintCellImages(QPainter& painter, const QRect& area, const TGridRect& cells,
                                const TGridRect& selection, bool focused,
                                const QColor& lineColour) {
    const int pitch = Pitch();
    const QRect box((cells.Left - LeftCol()) * pitch, (cells.Top - TopRow()) * pitch,
                    cells.Width() * pitch, cells.Height() * pitch);
    const QRect clip = area & box;
    // Where the painter writes straight into an unshared 32-bit image at whole pixels (the
    // raster backing store), the pixels go there; elsewhere into a buffer drawn afterwards.
    QPaintDevice* device = painter.paintEngine()->paintDevice();
    auto* image = device->devType() == QInternal::Image ? static_cast<QImage*>(device) : nullptr;
    const QTransform& toDevice = painter.deviceTransform();
    const QPoint shift(qRound(toDevice.dx()), qRound(toDevice.dy()));
    const bool direct = image != nullptr && image->isDetached() &&
                        toDevice.type() <= QTransform::TxTranslate &&
                        QPointF(shift) == QPointF(toDevice.dx(), toDevice.dy()) &&
                        (image->format() == QImage::Format_RGB32 ||
                         image->format() == QImage::Format_ARGB32_Premultiplied) &&
                        image->rect().contains(clip.translated(shift));
    QImage& target = direct ? *image : FCellImageFrame;
    QPoint offset = shift;  // from viewport to target coordinates
    if (!direct) {
        if (FCellImageFrame.width() < box.width() || FCellImageFrame.height() < box.height()) {
            FCellImageFrame =
                QImage(box.size().expandedTo(viewport()->size()), QImage::Format_RGB32);
        }
        offset = -box.topLeft();
    }
    uchar* const bits = target.bits();
    const qsizetype bytesPerLine = target.bytesPerLine();

    const QRgb line = lineColour.rgb();
    FCellImageRow.resize(static_cast<std::size_t>(cells.Width()));
    // Neighbouring cells mostly share their image; its bits are looked up once per run.
    const QImage* last = nullptr;
    TCellBits lastBits;
    for (int row = cells.Top; row <= cells.Bottom; ++row) {
        for (int col = cells.Left; col <= cells.Right; ++col) {
            const QImage& cellImage = FCellImage(col, row, StateOf(col, row, selection, focused));
            if (&cellImage != last) {
                Q_ASSERT(cellImage.size() == QSize(FCellSize, FCellSize) &&
                         cellImage.format() == QImage::Format_RGB32);
                last = &cellImage;
                lastBits = {cellImage.constBits(), cellImage.bytesPerLine()};
            }
            FCellImageRow[static_cast<std::size_t>(col - cells.Left)] = lastBits;
        }
        const int top = box.top() + (row - cells.Top) * pitch;
        for (int y = std::max(top, clip.top()); y <= std::min(top + FCellSize, clip.bottom());
             ++y) {
            auto* pixels = reinterpret_cast<QRgb*>(bits + (y + offset.y()) * bytesPerLine) +
                           box.left() + offset.x();
            CopyCellRowPixels(pixels, FCellImageRow, FCellSize, y - top, clip.left() - box.left(),
                              clip.right() - box.left(), line);
        }
    }
    if (!direct) {
        painter.drawImage(clip.topLeft(), FCellImageFrame, clip.translated(offset));
    }
}

void TDrawGrid::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

void TDrawGrid::scrollContentsBy(int dx, int dy) {
    viewport()->scroll(dx * Pitch(), dy * Pitch());
    UpdatePointerCell(FPointerPos);
}

// Ctrl+wheel zooms around the pointer; Shift+wheel scrolls sideways as far as the plain wheel
// scrolls down.
void TDrawGrid::wheelEvent(QWheelEvent* event) {
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const bool zoom = modifiers & Qt::ControlModifier;
    if (!zoom && !(modifiers & Qt::ShiftModifier)) {
        FWheelRemainder = 0;
        QAbstractScrollArea::wheelEvent(event);
        return;
    }
    const QPoint angle = event->angleDelta();
    FWheelRemainder += angle.y() != 0 ? angle.y() : angle.x();
    const int notches = FWheelRemainder / WheelNotch;
    FWheelRemainder -= notches * WheelNotch;
    if (zoom) {
        ZoomBy(notches, event->position().toPoint());
    } else {
        QScrollBar* bar = horizontalScrollBar();
        bar->setValue(bar->value() - notches * QApplication::wheelScrollLines());
    }
    event->accept();
}

bool TDrawGrid::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Leave) {
        UpdatePointerCell(QPoint(-1, -1));
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void TDrawGrid::UpdatePointerCell(const QPoint& viewportPos) {
    FPointerPos = viewportPos;
    QPoint cell(-1, -1);
    if (viewport()->rect().contains(viewportPos)) {
        if (const QPoint at = CellAt(viewportPos); IsInGrid(at)) {
            cell = at;
        }
    }
    if (cell != FPointerCell) {
        FPointerCell = cell;
        emit PointerCellChanged(cell.x(), cell.y());
    }
}

// The pressed cell becomes and stays the current cell; the pointer moves the opposite corner. A
// Shift-click keeps the current cell and spans to the clicked one.
void TDrawGrid::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::MiddleButton) {
        FPanning = true;
        FPanStart = pos;
        FPanOrigin = QPoint(LeftCol(), TopRow());
        viewport()->setCursor(Qt::ClosedHandCursor);
        return;
    }
    if (event->button() != Qt::LeftButton || !viewport()->rect().contains(pos)) {
        return;
    }
    const QPoint cell = CellAt(pos);
    if (!IsInGrid(cell)) {
        return;
    }
    setFocus(Qt::MouseFocusReason);
    const bool extend = event->modifiers() & Qt::ShiftModifier;
    ChangeSelection(cell, extend ? ClampIntoGrid(FCurrent) : cell);
    FDragging = true;
    FLastDragPos = pos;
}

// A second press within the double-click time is a press like any other.
void TDrawGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    mousePressEvent(event);
}

void TDrawGrid::mouseMoveEvent(QMouseEvent* event) {
    UpdatePointerCell(event->position().toPoint());
    if (FPanning) {
        // The level follows the pointer in whole cells.
        const QPoint moved = event->position().toPoint() - FPanStart;
        horizontalScrollBar()->setValue(FPanOrigin.x() - moved.x() / Pitch());
        verticalScrollBar()->setValue(FPanOrigin.y() - moved.y() / Pitch());
        return;
    }
    if (!FDragging || !(event->buttons() & Qt::LeftButton)) {
        return;
    }
    FLastDragPos = event->position().toPoint();
    ChangeSelection(ClampIntoGrid(CellAtDragPos()), FCurrent);
    if (viewport()->rect().contains(FLastDragPos)) {
        FAutoScrollTimer.stop();
    } else if (!FAutoScrollTimer.isActive()) {
        FAutoScrollTimer.start();
    }
}

void TDrawGrid::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        FDragging = false;
        FAutoScrollTimer.stop();
    } else if (event->button() == Qt::MiddleButton && FPanning) {
        FPanning = false;
        viewport()->unsetCursor();
    }
}

// While the pointer is outside the viewport during a drag, each tick moves the dragged corner
// towards it, the further the pointer is past the edge the more cells at once, and scrolls that
// corner into view; the current cell stays where it was pressed.
void TDrawGrid::AutoScrollStep() {
    const QRect area = viewport()->rect();
    QPoint cell = CellAtDragPos();
    if (FLastDragPos.x() < 0) {
        cell.setX(FAnchor.x() - AutoScrollCells(-FLastDragPos.x()));
    } else if (FLastDragPos.x() > area.right()) {
        cell.setX(FAnchor.x() + AutoScrollCells(FLastDragPos.x() - area.right()));
    }
    if (FLastDragPos.y() < 0) {
        cell.setY(FAnchor.y() - AutoScrollCells(-FLastDragPos.y()));
    } else if (FLastDragPos.y() > area.bottom()) {
        cell.setY(FAnchor.y() + AutoScrollCells(FLastDragPos.y() - area.bottom()));
    }
    ChangeSelection(ClampIntoGrid(cell), FCurrent);
    ScrollIntoView(FAnchor);
}

void TDrawGrid::keyPressEvent(QKeyEvent* event) {
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const QPoint from = ClampIntoGrid(FCurrent);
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
            to = QPoint(FColCount - 1, ctrl ? FRowCount - 1 : from.y());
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
    ChangeSelection(extend ? ClampIntoGrid(FAnchor) : to, to);
    ScrollIntoView(FCurrent);
}

void TDrawGrid::keyReleaseEvent(QKeyEvent* event) {
    if (!event->isAutoRepeat()) {
        emit KeyReleased(event->key(), event->modifiers());
    }
    QAbstractScrollArea::keyReleaseEvent(event);
}

void TDrawGrid::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update(CellRect(FCurrent.x(), FCurrent.y()));
}

void TDrawGrid::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update(CellRect(FCurrent.x(), FCurrent.y()));
}

}  // namespace lodeforge
