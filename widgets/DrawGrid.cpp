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
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cstring>

#include "common/CellLine.h"
#include "widgets/CellPainter.h"
#include "widgets/DrawGridAccessible.h"

// The selection and the current cell may lie partly or wholly beyond ColCount/RowCount (a program
// can set any rectangle through SetSelection). Such cells are never painted: painting, CellRect
// and the repaint requests all clip to the cells within the counts. The first key or Shift-click
// afterwards clamps the current cell and the anchor into the grid before moving.

namespace lodeforge {

namespace {

// The region of cells' rectangles in the viewport, built in one go instead of one rectangle at
// a time (which costs as many passes over the region as there are rectangles). The rectangles
// of cells of one row share their top and height, and those of other rows do not overlap them
// vertically (they are cells of one grid, clipped by one viewport), so sorted by top and then
// left, with those that overlap or touch in a row joined, they are the region's bands.
// `rects` is sorted in place.
QRegion CellsRegion(std::vector<QRect>& rects) {
    std::sort(rects.begin(), rects.end(), [](const QRect& a, const QRect& b) {
        return a.top() != b.top() ? a.top() < b.top() : a.left() < b.left();
    });
    std::size_t kept = 0;
    for (const QRect& rect : rects) {
        if (kept > 0 && rects[kept - 1].top() == rect.top() &&
            rect.left() <= rects[kept - 1].right() + 1) {
            rects[kept - 1].setRight(std::max(rects[kept - 1].right(), rect.right()));
        } else {
            rects[kept++] = rect;
        }
    }
    QRegion region;
    region.setRects(rects.data(), static_cast<int>(kept));
    return region;
}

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
    QRgb* whole = target + static_cast<std::ptrdiff_t>(firstWhole) * pitch;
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
        case 32:
            CopyWholeCells<32>(whole, first, count, y, line);
            break;
        case 40:
            CopyWholeCells<40>(whole, first, count, y, line);
            break;
        case 48:
            CopyWholeCells<48>(whole, first, count, y, line);
            break;
        case 64:
            CopyWholeCells<64>(whole, first, count, y, line);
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

// Division rounding towards minus infinity, for cells left of or above the view.
qint64 FloorDiv(qint64 a, qint64 b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

int CeilDiv(int a, int b) {
    return (a + b - 1) / b;
}

// The average of `count` colours whose channels add up to the sums, each rounded.
QRgb Average(int red, int green, int blue, int count) {
    return AverageColour(red, green, blue, count);
}

// The pixels of `reduced` covering `cells` (in `colours`' pixels, a pixel a cell), each the
// average of the `perPixel` x `perPixel` colours it covers, fewer at the level's edges.
void Reduce(const QImage& colours, QImage& reduced, int perPixel, const QRect& cells) {
    const int lastX = std::min(cells.right() / perPixel, reduced.width() - 1);
    const int lastY = std::min(cells.bottom() / perPixel, reduced.height() - 1);
    for (int y = cells.top() / perPixel; y <= lastY; ++y) {
        auto* target = reinterpret_cast<QRgb*>(reduced.scanLine(y));
        const int rowEnd = std::min(colours.height(), (y + 1) * perPixel);
        for (int x = cells.left() / perPixel; x <= lastX; ++x) {
            const int colEnd = std::min(colours.width(), (x + 1) * perPixel);
            int red = 0;
            int green = 0;
            int blue = 0;
            int count = 0;
            for (int row = y * perPixel; row < rowEnd; ++row) {
                const auto* source = reinterpret_cast<const QRgb*>(colours.constScanLine(row));
                for (int col = x * perPixel; col < colEnd; ++col) {
                    red += qRed(source[col]);
                    green += qGreen(source[col]);
                    blue += qBlue(source[col]);
                    ++count;
                }
            }
            target[x] = Average(red, green, blue, count);
        }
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

void TDrawGrid::SetOnDrawCell(TDrawCellHandler handler) {
    FDrawCell = std::move(handler);
    viewport()->update();
}

void TDrawGrid::SetOnCellImage(TCellImageHandler handler) {
    FCellImage = std::move(handler);
    FColoursStale = true;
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
    FColoursStale = true;
    FOverscrolled = false;
    UpdateScrollBars();
    UpdateLead();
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

// The cells' part of the view only: what lies past the last column and row shows no cell and
// does not change with them (a change of the counts, which does change it, has the whole view
// painted again by itself). At Fit Level that part is a third of the view.
void TDrawGrid::Refresh() {
    FColoursStale = true;
    if (const QRect cells = CellsRectInViewport(TGridRect{0, 0, FColCount - 1, FRowCount - 1});
        !cells.isEmpty()) {
        viewport()->repaint(cells);
    }
    ReportCellsChanged(*this, TGridRect{0, 0, ColCount() - 1, RowCount() - 1});
}

void TDrawGrid::PaintCellsNow(const TGridRect& cells) {
    ReportCellsChanged(*this, cells);
    if (FCellSize == 1 && FCellImage && !FColoursStale) {
        UpdateColours(cells);
    } else {
        FColoursStale = true;  // made again when next shown
    }
    if (const QRect pixels = CellsRectInViewport(cells); !pixels.isEmpty()) {
        viewport()->repaint(pixels);
    }
}

void TDrawGrid::PaintCellsNow(const std::vector<TCellPos>& cells,
                              const std::vector<TGridRect>& blocks) {
    if (cells.empty() && blocks.size() == 1) {
        PaintCellsNow(blocks.front());
        return;
    }
    // The tools hear of the block that holds every changed cell.
    std::optional<TGridRect> changed;
    const auto add = [&changed](const TGridRect& block) {
        changed = changed ? TGridRect{std::min(changed->Left, block.Left),
                                      std::min(changed->Top, block.Top),
                                      std::max(changed->Right, block.Right),
                                      std::max(changed->Bottom, block.Bottom)}
                          : block;
    };
    for (const TCellPos& cell : cells) {
        add(TGridRect{cell.Column, cell.Row, cell.Column, cell.Row});
    }
    for (const TGridRect& block : blocks) {
        add(block);
    }
    if (changed) {
        ReportCellsChanged(*this, *changed);
    }
    if (FCellSize == 1 && FCellImage && !FColoursStale) {
        for (const TCellPos& cell : cells) {
            UpdateColours(TGridRect{cell.Column, cell.Row, cell.Column, cell.Row});
        }
        for (const TGridRect& block : blocks) {
            UpdateColours(block);
        }
    } else {
        FColoursStale = true;  // made again when next shown
    }
    // In column then row order: only the cells of the columns in view are looked at.
    Q_ASSERT(std::is_sorted(cells.begin(), cells.end(), [](const TCellPos& a, const TCellPos& b) {
        return a.Column != b.Column ? a.Column < b.Column : a.Row < b.Row;
    }));
    const TGridRect view = CellsInView();
    FPaintRects.clear();
    for (auto cell = std::lower_bound(
             cells.begin(), cells.end(), view.Left,
             [](const TCellPos&listed, int column) { return listed.Column < column; });
         cell != cells.end() && cell->Column <= view.Right; ++cell) {
        if (cell->Row >= view.Top && cell->Row <= view.Bottom) {
            if (const QRect rect = CellRect(cell->Column, cell->Row); !rect.isEmpty()) {
                FPaintRects.push_back(rect);
            }
        }
    }
    QRegion pixels = CellsRegion(FPaintRects);
    for (const TGridRect& block : blocks) {
        if (const QRect rect = CellsRectInViewport(block); !rect.isEmpty()) {
            pixels += rect;
        }
    }
    if (!pixels.isEmpty()) {
        viewport()->repaint(pixels);
    }
}

int TDrawGrid::Pitch() const {
    return FCellSize + LineWidth();
}

int TDrawGrid::CellsPerPixel() const {
    return FCellsPerPixel;
}

int TDrawGrid::LineWidth() const {
    return FCellSize >= SmallestLinedCellSize ? GridLineWidth : 0;
}

int TDrawGrid::UnitCells() const {
    return FCellsPerPixel;
}

// Below one pixel a cell the pitch is one pixel.
int TDrawGrid::UnitPixels() const {
    return Pitch();
}

qint64 TDrawGrid::ColX(int col) const {
    return FloorDiv(qint64{col} - LeftCol(), UnitCells()) * UnitPixels();
}

qint64 TDrawGrid::RowY(int row) const {
    return FloorDiv(qint64{row} - TopRow(), UnitCells()) * UnitPixels();
}

int TDrawGrid::ZoomPercent() const {
    return FCellSize * 100 / DefaultCellSize / FCellsPerPixel;
}

double TDrawGrid::ZoomPercentage() const {
    return FCellSize * 100.0 / DefaultCellSize / FCellsPerPixel;
}

int TDrawGrid::ZoomStepIndex() const {
    for (std::size_t i = 0; i < ZoomSteps.size(); ++i) {
        if (ZoomSteps[i].CellSize == FCellSize && ZoomSteps[i].CellsPerPixel == FCellsPerPixel) {
            return static_cast<int>(i);
        }
    }
    return 0;
}

QColor TDrawGrid::SelectionOutlineColour() {
    return QColor(255, 0, 255);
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
    SetZoomStep(std::clamp(ZoomStepIndex() + steps, 0, static_cast<int>(ZoomSteps.size()) - 1),
                viewportPos);
}

void TDrawGrid::SetCellSize(int size, const QPoint& viewportPos) {
    for (std::size_t i = 0; i < ZoomSteps.size(); ++i) {
        if (ZoomSteps[i].CellSize == size && ZoomSteps[i].CellsPerPixel == 1) {
            SetZoomStep(static_cast<int>(i), viewportPos);
        }
    }
}

// The cell under the position stays under it: where that takes the view before the level's first
// column or row, or past its last, the scroll range makes room for it (Overscrolled).
void TDrawGrid::SetZoomStep(int index, const QPoint& viewportPos) {
    if (index < 0 || index >= static_cast<int>(ZoomSteps.size()) || index == ZoomStepIndex()) {
        return;
    }
    const QPoint pos = IntoViewport(viewportPos);
    const QPoint cell = CellAt(pos);
    const QPoint inArea = pos + FLead;  // from the top-left of the grid's whole area
    FCellSize = ZoomSteps[static_cast<std::size_t>(index)].CellSize;
    FCellsPerPixel = ZoomSteps[static_cast<std::size_t>(index)].CellsPerPixel;
    FWheelTravel = QPoint();
    FOverscrolled = true;
    {
        // Both values are set before either is judged against the level's range.
        const QScopedValueRollback zooming(FZooming, true);
        UpdateScrollBars();
        const auto keep = [](QScrollBar* bar, int value) {
            bar->setRange(std::min(bar->minimum(), value), std::max(bar->maximum(), value));
            bar->setValue(value);
        };
        keep(horizontalScrollBar(), cell.x() / UnitCells() - inArea.x() / UnitPixels());
        keep(verticalScrollBar(), cell.y() / UnitCells() - inArea.y() / UnitPixels());
    }
    GiveUpOverscroll();
    UpdateLead();
    viewport()->update();
    UpdatePointerCell(FPointerPos);
    emit ZoomChanged();
    emit ViewChanged();
}

void TDrawGrid::FitLevel() {
    const QSize area = contentsRect().size();
    int fitting = 0;
    for (std::size_t i = 0; i < ZoomSteps.size(); ++i) {
        const TZoomStep& step = ZoomSteps[i];
        const int line = step.CellSize >= SmallestLinedCellSize ? GridLineWidth : 0;
        const auto extent = [&](int count) {
            return qint64{CeilDiv(count, step.CellsPerPixel)} * (step.CellSize + line) - line;
        };
        if (extent(FColCount) <= area.width() && extent(FRowCount) <= area.height()) {
            fitting = static_cast<int>(i);
        }
    }
    SetZoomStep(fitting, QPoint(0, 0));
    FOverscrolled = false;
    UpdateScrollBars();
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    UpdateLead();
}

void TDrawGrid::CentreOn(const QPoint& cell) {
    const auto centre = [this](QScrollBar* bar, int index) {
        bar->setValue(index / UnitCells() - bar->pageStep() / 2);
    };
    centre(horizontalScrollBar(), cell.x());
    centre(verticalScrollBar(), cell.y());
}

void TDrawGrid::ScrollByCells(int cols, int rows) {
    const qint64 unit = UnitCells();
    const auto scroll = [unit](QScrollBar* bar, qint64 cells) {
        const qint64 steps = cells >= 0 ? (cells + unit - 1) / unit : -((unit - 1 - cells) / unit);
        bar->setValue(static_cast<int>(
            std::clamp<qint64>(bar->value() + steps, bar->minimum(), bar->maximum())));
    };
    scroll(horizontalScrollBar(), cols);
    scroll(verticalScrollBar(), rows);
}

// A scroll value below 0 is room before the level (Lead): the view still begins at its first cell.
int TDrawGrid::LeftCol() const {
    return std::max(0, horizontalScrollBar()->value()) * UnitCells();
}
int TDrawGrid::TopRow() const {
    return std::max(0, verticalScrollBar()->value()) * UnitCells();
}

QPoint TDrawGrid::Lead() const {
    return QPoint(std::max(0, -horizontalScrollBar()->value()),
                  std::max(0, -verticalScrollBar()->value())) *
           UnitPixels();
}

void TDrawGrid::UpdateLead() {
    const QPoint lead = Lead();
    if (lead == FLead) {
        return;
    }
    // What lies under the pointer stays: its place in the viewport moves with the viewport.
    FPointerPos -= lead - FLead;
    FLastDragPos -= lead - FLead;
    FLead = lead;
    setViewportMargins(lead.x(), lead.y(), 0, 0);
    update(QRect(QPoint(0, 0), QSize(width(), lead.y())));
    update(QRect(QPoint(0, 0), QSize(lead.x(), height())));
}

// Once the view is back within the level's own range on both axes, the room beyond it goes.
void TDrawGrid::GiveUpOverscroll() {
    if (!FOverscrolled) {
        return;
    }
    const QPoint own = OwnMaximum();
    const int h = horizontalScrollBar()->value();
    const int v = verticalScrollBar()->value();
    FOverscrolled = !(0 <= h && h <= own.x() && 0 <= v && v <= own.y());
    UpdateScrollBars();  // holds both values: nothing moves
}

// A cell counts as visible when its first pixel lies inside the viewport.
int TDrawGrid::VisibleColCount() const {
    const int inView = CeilDiv(viewport()->width(), Pitch()) * UnitCells();
    return std::clamp(FColCount - LeftCol(), 0, inView);
}

int TDrawGrid::VisibleRowCount() const {
    const int inView = CeilDiv(viewport()->height(), Pitch()) * UnitCells();
    return std::clamp(FRowCount - TopRow(), 0, inView);
}

TGridRect TDrawGrid::CellsInView() const {
    return {LeftCol(), TopRow(), LeftCol() + VisibleColCount() - 1,
            TopRow() + VisibleRowCount() - 1};
}

// Counted over the grid's whole area: with room before the level, its slots are part of a page.
int TDrawGrid::FullyVisibleColCount() const {
    return FullPage().width() * UnitCells();
}

int TDrawGrid::FullyVisibleRowCount() const {
    return FullPage().height() * UnitCells();
}

std::optional<TGridRect> TDrawGrid::VisibleCellsIn(const QRect& viewportRect) const {
    const QRect area = viewportRect & viewport()->rect();
    if (area.isEmpty()) {
        return std::nullopt;
    }
    const int unit = UnitCells();
    const TGridRect cells{
        LeftCol() + area.left() / Pitch() * unit, TopRow() + area.top() / Pitch() * unit,
        std::min(FColCount - 1, LeftCol() + (area.right() / Pitch() + 1) * unit - 1),
        std::min(FRowCount - 1, TopRow() + (area.bottom() / Pitch() + 1) * unit - 1)};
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
    const int right = std::min({cells.Right, FColCount - 1, leftCol + VisibleColCount() - 1});
    if (right < left) {
        return QRect();
    }
    const int topRow = TopRow();
    const int top = std::max(cells.Top, topRow);
    const int bottom = std::min({cells.Bottom, FRowCount - 1, topRow + VisibleRowCount() - 1});
    if (bottom < top) {
        return QRect();
    }
    const QRect pixels(QPoint(static_cast<int>(ColX(left)), static_cast<int>(RowY(top))),
                       QPoint(static_cast<int>(ColX(right)) + FCellSize - 1,
                              static_cast<int>(RowY(bottom)) + FCellSize - 1));
    return pixels & view;
}

// Where a pixel covers several cells, the top-left one of them.
QPoint TDrawGrid::CellAt(const QPoint& viewportPos) const {
    return QPoint(LeftCol() + viewportPos.x() / Pitch() * UnitCells(),
                  TopRow() + viewportPos.y() / Pitch() * UnitCells());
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

// The scroll bars count in whole cells, or below one pixel a cell in whole pixels.
// The range is the level's own, as measured in the whole area (the viewport and any room before
// the level); while Overscrolled it also holds the value the bar has.
QSize TDrawGrid::FullPage() const {
    return QSize(std::max(1, (viewport()->width() + FLead.x() + LineWidth()) / Pitch()),
                 std::max(1, (viewport()->height() + FLead.y() + LineWidth()) / Pitch()));
}

QPoint TDrawGrid::OwnMaximum() const {
    const int unit = UnitCells();
    const QSize page = FullPage();
    return QPoint(std::max(0, CeilDiv(FColCount, unit) - page.width()),
                  std::max(0, CeilDiv(FRowCount, unit) - page.height()));
}

void TDrawGrid::UpdateScrollBars() {
    const QSize page = FullPage();
    const QPoint own = OwnMaximum();
    const auto range = [this](QScrollBar* bar, int maximum, int page) {
        const int value = bar->value();
        if (FOverscrolled) {
            bar->setRange(std::min(0, value), std::max(maximum, value));
        } else {
            bar->setRange(0, maximum);
        }
        bar->setPageStep(page);
    };
    range(horizontalScrollBar(), own.x(), page.width());
    range(verticalScrollBar(), own.y(), page.height());
}

void TDrawGrid::ScrollIntoView(const QPoint& cell) {
    const auto bringIntoView = [](QScrollBar* bar, int index, int fullyVisible) {
        if (index < bar->value()) {
            bar->setValue(index);
        } else if (index >= bar->value() + fullyVisible) {
            bar->setValue(index - fullyVisible + 1);
        }
    };
    const int unit = UnitCells();
    bringIntoView(horizontalScrollBar(), cell.x() / unit, FullyVisibleColCount() / unit);
    bringIntoView(verticalScrollBar(), cell.y() / unit, FullyVisibleRowCount() / unit);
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
    // Below one pixel a cell a pixel can stay in both selections and still change: it shows
    // the average of its cells, selected or not.
    const QRegion before(CellsRectInViewport(oldSelection));
    const QRegion after(CellsRectInViewport(Selection()));
    QRegion dirty = FCellsPerPixel > 1 ? before.united(after) : before.xored(after);
    dirty += SelectionOutline(oldSelection);
    dirty += SelectionOutline(Selection());
    if (hasFocus() && oldCurrent != FCurrent) {
        dirty += CellRect(oldCurrent.x(), oldCurrent.y());
        dirty += CellRect(FCurrent.x(), FCurrent.y());
        dirty += FocusMark(oldCurrent);
        dirty += FocusMark(FCurrent);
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
    const int cellsEndX = CeilDiv(VisibleColCount(), UnitCells()) * pitch;
    const int cellsEndY = CeilDiv(VisibleRowCount(), UnitCells()) * pitch;
    const bool fromImages = static_cast<bool>(FCellImage);
    const bool small = FCellSize < SmallestLinedCellSize;
    const QRegion outline = SelectionOutline(selection);
    const QColor outlineColour = SelectionOutlineColour();
    const QRegion focusMark = focused ? FocusMark(FCurrent) : QRegion();

    for (const QRect& area : event->region()) {
        // Each pixel is drawn once even where a cell straddles two rectangles of the region, so
        // the inverting focus frame is never undone by a second pass.
        painter.setClipRect(area);
        painter.fillRect(area & QRect(cellsEndX, 0, area.right() + 1, area.bottom() + 1),
                         widgetColour);
        painter.fillRect(area & QRect(0, cellsEndY, cellsEndX, area.bottom() + 1), widgetColour);

        if (const std::optional<TGridRect> cells = VisibleCellsIn(area); !cells) {
        } else if (small) {
            if (FCellImage && FCellSize == 1) {
                PaintCellColours(painter, area, *cells, selection, focused);
            } else if (FCellImage) {
                PaintSmallCellImages(painter, area, *cells, selection, focused);
            } else {
                PaintSmallCells(painter, *cells, selection, focused, widgetColour);
            }
        } else if (fromImages) {
            PaintCellImages(painter, area, *cells, selection, focused, lineColour);
            if (focused && cells->Contains(FCurrent.x(), FCurrent.y())) {
                // Along the whole cell's edge, also where the view's edge cuts the cell, as
                // over a cell the draw-cell handler paints.
                DrawFocusRect(painter,
                              QRect(static_cast<int>(ColX(FCurrent.x())),
                                    static_cast<int>(RowY(FCurrent.y())), FCellSize, FCellSize));
            }
        } else {
            PaintLinedCells(painter, *cells, selection, focused, widgetColour, lineColour);
        }
    }
    // What lies over the cells, drawn once over the whole region (each pixel of it once: the
    // region's rectangles do not overlap). The selection's outline lies over the focus mark
    // where the two cross.
    if (focusMark.isEmpty() && outline.isEmpty() && !DraggedRectangle() && !PreviewCells() &&
        FMarkedCells.empty()) {
        return;
    }
    if (event->region().rectCount() > 1) {
        painter.setClipRegion(event->region());
    }
    PaintMarkedCells(painter);
    for (const QRect& ring : focusMark) {
        painter.fillRect(ring, Qt::white);
        painter.fillRect(ring, QBrush(Qt::black, Qt::Dense4Pattern));
    }
    for (const QRect& ring : outline) {
        painter.fillRect(ring, outlineColour);
    }
    PaintPointerPreview(painter);
    PaintRectangleOutline(painter);
}

void TDrawGrid::PaintLinedCells(QPainter& painter, const TGridRect& cells,
                                const TGridRect& selection, bool focused,
                                const QColor& widgetColour, const QColor& lineColour) {
    const int pitch = Pitch();
    const int boxLeft = (cells.Left - LeftCol()) * pitch;
    const int boxTop = (cells.Top - TopRow()) * pitch;
    const int boxWidth = cells.Width() * pitch;
    const int boxHeight = cells.Height() * pitch;
    for (int col = cells.Left; col <= cells.Right; ++col) {
        const int lineX = (col - LeftCol()) * pitch + FCellSize;
        painter.fillRect(QRect(lineX, boxTop, GridLineWidth, boxHeight), lineColour);
    }
    for (int row = cells.Top; row <= cells.Bottom; ++row) {
        const int lineY = (row - TopRow()) * pitch + FCellSize;
        painter.fillRect(QRect(boxLeft, lineY, boxWidth, GridLineWidth), lineColour);
    }

    for (int row = cells.Top; row <= cells.Bottom; ++row) {
        for (int col = cells.Left; col <= cells.Right; ++col) {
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

void TDrawGrid::PaintSmallCells(QPainter& painter, const TGridRect& cells,
                                const TGridRect& selection, bool focused,
                                const QColor& widgetColour) {
    const int unit = UnitCells();
    for (int row = cells.Top; row <= cells.Bottom; row += unit) {
        for (int col = cells.Left; col <= cells.Right; col += unit) {
            const QRect rect(static_cast<int>(ColX(col)), static_cast<int>(RowY(row)), FCellSize,
                             FCellSize);
            if (FDrawCell) {
                FDrawCell(painter, col, row, rect, StateOf(col, row, selection, focused));
            } else {
                painter.fillRect(rect, widgetColour);
            }
        }
    }
}

void TDrawGrid::PaintSmallCellImages(QPainter& painter, const QRect& area, const TGridRect& cells,
                                     const TGridRect& selection, bool focused) {
    const int size = FCellSize;
    const QRect box(static_cast<int>(ColX(cells.Left)), static_cast<int>(RowY(cells.Top)),
                    cells.Width() * size, cells.Height() * size);
    if (FCellImageFrame.width() < box.width() || FCellImageFrame.height() < box.height()) {
        FCellImageFrame = QImage(box.size().expandedTo(viewport()->size()), QImage::Format_RGB32);
    }
    const std::size_t rowBytes = static_cast<std::size_t>(size) * sizeof(QRgb);
    for (int row = cells.Top; row <= cells.Bottom; ++row) {
        for (int col = cells.Left; col <= cells.Right; ++col) {
            const QImage& image = FCellImage(col, row, StateOf(col, row, selection, focused));
            Q_ASSERT(image.size() == QSize(size, size) && image.format() == QImage::Format_RGB32);
            const int x = (col - cells.Left) * size;
            for (int y = 0; y < size; ++y) {
                std::memcpy(reinterpret_cast<QRgb*>(
                                FCellImageFrame.scanLine((row - cells.Top) * size + y)) +
                                x,
                            image.constScanLine(y), rowBytes);
            }
        }
    }
    const QRect clip = area & box;
    painter.drawImage(clip.topLeft(), FCellImageFrame, clip.translated(-box.topLeft()));
}

QRgb TDrawGrid::CellColour(int col, int row, TGridDrawState state) {
    if (!state) {
        return reinterpret_cast<const QRgb*>(FColours.constScanLine(row))[col];
    }
    return *reinterpret_cast<const QRgb*>(FCellImage(col, row, state).constBits());
}

void TDrawGrid::PaintCellColours(QPainter& painter, const QRect& area, const TGridRect& cells,
                                 const TGridRect& selection, bool focused) {
    UpdateColours();
    const int unit = UnitCells();
    // The reduced colours are brought up to date only when shown: at one pixel a cell a change
    // costs no reduction.
    if (unit > 1 && !FReducedStale.isEmpty()) {
        Reduce(FColours, FReduced[0], 2, FReducedStale);
        Reduce(FColours, FReduced[1], 4, FReducedStale);
        FReducedStale = QRect();
    }
    const QImage& colours = unit == 1 ? FColours : FReduced[unit == 2 ? 0 : 1];
    const QPoint origin(LeftCol() / unit, TopRow() / unit);  // the view's first pixel there
    const QRect box(static_cast<int>(ColX(cells.Left)), static_cast<int>(RowY(cells.Top)),
                    CeilDiv(cells.Right + 1, unit) - cells.Left / unit,
                    CeilDiv(cells.Bottom + 1, unit) - cells.Top / unit);
    const QRect clip = area & box;
    painter.drawImage(clip.topLeft(), colours, clip.translated(origin));

    // The pixels over cells in a state of their own, each the average of its cells' colours in
    // their states.
    std::vector<TGridRect> own{selection};
    if (focused) {
        own.push_back({FCurrent.x(), FCurrent.y(), FCurrent.x(), FCurrent.y()});
    }
    for (const TGridRect& block : own) {
        const QRect pixels = CellsRectInViewport(block) & clip;
        if (pixels.isEmpty()) {
            continue;
        }
        const bool selectedBlock = &block == &own.front();
        // The selection's pixels are written whole into a buffer kept between paints.
        if (selectedBlock && FSelectionPatch.size() != pixels.size()) {
            FSelectionPatch = QImage(pixels.size(), QImage::Format_RGB32);
        }
        QImage ownPatch;
        if (!selectedBlock) {
            ownPatch = QImage(pixels.size(), QImage::Format_RGB32);
        }
        QImage& patch = selectedBlock ? FSelectionPatch : ownPatch;
        if (unit == 1 && FCellColours && selectedBlock) {
            // The selection: every cell of it selected (the current cell's own state is the
            // next block's).
            const TGridRect selected{LeftCol() + pixels.left(), TopRow() + pixels.top(),
                                     std::min(FColCount - 1, LeftCol() + pixels.right()),
                                     std::min(FRowCount - 1, TopRow() + pixels.bottom())};
            if (selected.Right - selected.Left == pixels.width() - 1 &&
                selected.Bottom - selected.Top == pixels.height() - 1) {
                FCellColours(selected, TGridDrawState(gdSelected), patch, QPoint(0, 0));
                painter.drawImage(pixels.topLeft(), patch);
                continue;
            }
        }
        for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
            auto* target = reinterpret_cast<QRgb*>(patch.scanLine(y - pixels.top()));
            const int firstRow = TopRow() + y * unit;
            const int endRow = std::min(FRowCount, firstRow + unit);
            for (int x = pixels.left(); x <= pixels.right(); ++x) {
                const int firstCol = LeftCol() + x * unit;
                const int endCol = std::min(FColCount, firstCol + unit);
                int red = 0;
                int green = 0;
                int blue = 0;
                int count = 0;
                for (int row = firstRow; row < endRow; ++row) {
                    for (int col = firstCol; col < endCol; ++col) {
                        const QRgb colour =
                            CellColour(col, row, StateOf(col, row, selection, focused));
                        red += qRed(colour);
                        green += qGreen(colour);
                        blue += qBlue(colour);
                        ++count;
                    }
                }
                target[x - pixels.left()] = Average(red, green, blue, count);
            }
        }
        painter.drawImage(pixels.topLeft(), patch);
    }
}

void TDrawGrid::UpdateColours() {
    if (!FColoursStale && FColours.size() == QSize(FColCount, FRowCount)) {
        return;
    }
    // A whole-level repaint (Refresh) writes every pixel again: the images of the same counts
    // are written over rather than made anew, which would cost the pages of a fresh 4 MB each
    // time.
    if (FColours.size() != QSize(FColCount, FRowCount)) {
        FColours = QImage(FColCount, FRowCount, QImage::Format_RGB32);
        FReduced[0] = QImage(CeilDiv(FColCount, 2), CeilDiv(FRowCount, 2), QImage::Format_RGB32);
        FReduced[1] = QImage(CeilDiv(FColCount, 4), CeilDiv(FRowCount, 4), QImage::Format_RGB32);
    }
    FColoursStale = false;
    UpdateColours(TGridRect{0, 0, FColCount - 1, FRowCount - 1});
}

void TDrawGrid::UpdateColours(const TGridRect& cells) {
    const QRect changed =
        QRect(QPoint(cells.Left, cells.Top), QPoint(cells.Right, cells.Bottom)) & FColours.rect();
    if (changed.isEmpty()) {
        return;
    }
    if (FCellColours) {
        FCellColours(TGridRect{changed.left(), changed.top(), changed.right(), changed.bottom()},
                     TGridDrawState(), FColours, changed.topLeft());
        FReducedStale |= changed;
        return;
    }
    // Neighbouring cells mostly share their image; its colour is read once per run.
    const QImage* last = nullptr;
    QRgb lastColour = 0;
    for (int row = changed.top(); row <= changed.bottom(); ++row) {
        auto* target = reinterpret_cast<QRgb*>(FColours.scanLine(row));
        for (int col = changed.left(); col <= changed.right(); ++col) {
            const QImage& image = FCellImage(col, row, TGridDrawState());
            if (&image != last) {
                Q_ASSERT(image.size() == QSize(1, 1) && image.format() == QImage::Format_RGB32);
                last = &image;
                lastColour = *reinterpret_cast<const QRgb*>(image.constBits());
            }
            target[col] = lastColour;
        }
    }
    FReducedStale |= changed;
}

// Around the selection's cells within the counts, one pixel out: on the grid lines from 25 % up,
// on the neighbouring cells' pixels below.
QRegion TDrawGrid::SelectionOutline(const TGridRect& selection) const {
    const TGridRect cells{std::max(0, selection.Left), std::max(0, selection.Top),
                          std::min(FColCount - 1, selection.Right),
                          std::min(FRowCount - 1, selection.Bottom)};
    if (ZoomPercentage() >= 100 || cells.Right < cells.Left || cells.Bottom < cells.Top) {
        return QRegion();
    }
    const QRect view = viewport()->rect();
    const auto inView = [](qint64 at, int extent) {
        return static_cast<int>(std::clamp<qint64>(at, -1, extent));
    };
    const int left = inView(ColX(cells.Left) - 1, view.width());
    const int right = inView(ColX(cells.Right) + FCellSize, view.width());
    const int top = inView(RowY(cells.Top) - 1, view.height());
    const int bottom = inView(RowY(cells.Bottom) + FCellSize, view.height());
    QRegion ring;
    ring += QRect(left, top, right - left + 1, 1);
    ring += QRect(left, bottom, right - left + 1, 1);
    ring += QRect(left, top, 1, bottom - top + 1);
    ring += QRect(right, top, 1, bottom - top + 1);
    return ring & view;
}

// Cells of a few pixels have no inside for the dotted frame: the current cell's pixels get a
// frame of their own around them instead, a pixel outside the selection's outline (which runs
// along the current cell, a corner of the selection), in black and white dots so that it shows
// on any picture.
QRegion TDrawGrid::FocusMark(const QPoint& cell) const {
    if (FCellSize >= SmallestLinedCellSize || !IsInGrid(cell)) {
        return QRegion();
    }
    constexpr int Gap = 2;  // from the cell's pixels to the frame
    const qint64 left = ColX(cell.x()) - Gap;
    const qint64 top = RowY(cell.y()) - Gap;
    const int side = FCellSize + 2 * Gap;
    const QRect view = viewport()->rect();
    if (left + side <= 0 || top + side <= 0 || left > view.width() || top > view.height()) {
        return QRegion();
    }
    const QRect frame(static_cast<int>(left), static_cast<int>(top), side, side);
    return (QRegion(frame) - QRegion(frame.adjusted(1, 1, -1, -1))) & view;
}

TGridDrawState TDrawGrid::StateOf(int col, int row, const TGridRect& selection,
                                  bool focused) const {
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
    emit ViewChanged();
}

void TDrawGrid::scrollContentsBy(int dx, int dy) {
    if (!FZooming) {
        GiveUpOverscroll();
    }
    const QPoint lead = FLead;
    UpdateLead();
    if (FLead != lead) {
        viewport()->update();  // the viewport itself moved
    } else {
        viewport()->scroll(dx * UnitPixels(), dy * UnitPixels());
    }
    UpdatePointerCell(FPointerPos);
    emit ViewChanged();
}

// Ctrl+wheel zooms around the pointer. The wheel moves the view the same distance on the screen
// at every zoom, as far as a notch scrolls at 100 % (the system's wheel lines of 33 pixels):
// zoomed out it crosses more cells. Shift+wheel scrolls sideways as far.
void TDrawGrid::wheelEvent(QWheelEvent* event) {
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const QPoint angle = event->angleDelta();
    if (modifiers & Qt::ControlModifier) {
        FWheelRemainder += angle.y() != 0 ? angle.y() : angle.x();
        const int notches = FWheelRemainder / WheelNotch;
        FWheelRemainder -= notches * WheelNotch;
        ZoomBy(notches, event->position().toPoint());
        event->accept();
        return;
    }
    FWheelRemainder = 0;
    const bool sideways = modifiers & Qt::ShiftModifier;
    const QPoint turned = sideways ? QPoint(angle.y() != 0 ? angle.y() : angle.x(), 0) : angle;
    const int notchPixels = QApplication::wheelScrollLines() * DefaultPitch;
    FWheelTravel += turned * notchPixels;  // in 1/120 px
    const int stepTravel = WheelNotch * UnitPixels();
    const QPoint steps(FWheelTravel.x() / stepTravel, FWheelTravel.y() / stepTravel);
    FWheelTravel -= steps * stepTravel;
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - steps.x());
    verticalScrollBar()->setValue(verticalScrollBar()->value() - steps.y());
    event->accept();
}

// The room before the level, outside the viewport, shows the grid's colour as the area past its
// last cell does.
bool TDrawGrid::event(QEvent* event) {
    if (event->type() == QEvent::Paint && !FLead.isNull()) {
        QPainter painter(this);
        const QColor colour = palette().color(QPalette::Button);
        painter.fillRect(QRect(0, 0, width(), FLead.y()), colour);
        painter.fillRect(QRect(0, 0, FLead.x(), height()), colour);
    }
    return QAbstractScrollArea::event(event);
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
        const std::optional<TGridRect> before = PreviewCells();
        FPointerCell = cell;
        UpdatePreview(before, PreviewCells());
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
        FPanOrigin = QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
        viewport()->setCursor(Qt::ClosedHandCursor);
        return;
    }
    if (event->button() == Qt::RightButton && viewport()->rect().contains(pos)) {
        if (const QPoint cell = CellAt(pos); IsInGrid(cell)) {
            emit CellRightClicked(cell.x(), cell.y());
        }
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
    if (FGesture != TGridGesture::Select) {
        // Taking the focus may have settled a field and with it the counts: a gesture begins
        // only on a cell that is still there.
        FLastDragPos = pos;
        if (IsInGrid(cell)) {
            GesturePress(cell);
        }
        return;
    }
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
        horizontalScrollBar()->setValue(FPanOrigin.x() - moved.x() / UnitPixels());
        verticalScrollBar()->setValue(FPanOrigin.y() - moved.y() / UnitPixels());
        return;
    }
    if (FGestureDragging) {
        if (event->buttons() & Qt::LeftButton) {
            FLastDragPos = event->position().toPoint();
            GestureDragTo(ClampIntoGrid(CellAtDragPos()));
            if (viewport()->rect().contains(FLastDragPos)) {
                FAutoScrollTimer.stop();
            } else if (!FAutoScrollTimer.isActive()) {
                FAutoScrollTimer.start();
            }
        }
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
        if (FGestureDragging) {
            GestureRelease();
        }
    } else if (event->button() == Qt::MiddleButton && FPanning) {
        FPanning = false;
        if (FPointerShape) {
            viewport()->setCursor(*FPointerShape);
        } else {
            viewport()->unsetCursor();
        }
    }
}

// While the pointer is outside the viewport during a drag, each tick moves the dragged corner
// towards it, the further the pointer is past the edge the more cells at once, and scrolls that
// corner into view; the current cell stays where it was pressed.
// A gesture's drag (a stroke, a rectangle) moves its own dragged cell the same way.
void TDrawGrid::AutoScrollStep() {
    const QRect area = viewport()->rect();
    const QPoint dragged = FGestureDragging ? FGestureCell : FAnchor;
    QPoint cell = CellAtDragPos();
    if (FLastDragPos.x() < 0) {
        cell.setX(dragged.x() - AutoScrollCells(-FLastDragPos.x()));
    } else if (FLastDragPos.x() > area.right()) {
        cell.setX(dragged.x() + AutoScrollCells(FLastDragPos.x() - area.right()));
    }
    if (FLastDragPos.y() < 0) {
        cell.setY(dragged.y() - AutoScrollCells(-FLastDragPos.y()));
    } else if (FLastDragPos.y() > area.bottom()) {
        cell.setY(dragged.y() + AutoScrollCells(FLastDragPos.y() - area.bottom()));
    }
    if (FGestureDragging) {
        GestureDragTo(ClampIntoGrid(cell));
        ScrollIntoView(FGestureCell);
        return;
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
            if (!event->isAutoRepeat()) {
                emit KeyPressed(event->key(), event->modifiers());
            }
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
    viewport()->update(QRegion(CellRect(FCurrent.x(), FCurrent.y())) + FocusMark(FCurrent));
}

void TDrawGrid::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update(QRegion(CellRect(FCurrent.x(), FCurrent.y())) + FocusMark(FCurrent));
}

// ---- Gestures ----
// Select is the grid's own selecting above; the other gestures report cells and leave the
// selection and the current cell alone.

void TDrawGrid::SetGesture(TGridGesture gesture) {
    if (gesture != FGesture) {
        EndGesture();
        FGesture = gesture;
    }
}

void TDrawGrid::SetPointerShape(const QCursor& shape) {
    FPointerShape = shape;
    if (!FPanning) {
        viewport()->setCursor(shape);
    }
}

std::optional<TGridRect> TDrawGrid::DraggedRectangle() const {
    if (!FGestureDragging || FGesture != TGridGesture::Rectangle) {
        return std::nullopt;
    }
    return TGridRect{std::min(FGestureStart.x(), FGestureCell.x()),
                     std::min(FGestureStart.y(), FGestureCell.y()),
                     std::max(FGestureStart.x(), FGestureCell.x()),
                     std::max(FGestureStart.y(), FGestureCell.y())};
}

void TDrawGrid::GesturePress(const QPoint& cell) {
    EndGesture();
    switch (FGesture) {
        case TGridGesture::Select:
            return;
        case TGridGesture::Click:
            emit CellClicked(cell.x(), cell.y());
            return;
        case TGridGesture::Stroke:
            FGestureDragging = true;
            FGestureStart = FGestureCell = cell;
            emit StrokeBegun(cell.x(), cell.y());
            return;
        case TGridGesture::Rectangle:
            FGestureDragging = true;
            FGestureStart = FGestureCell = cell;
            UpdateRectangleOutline(std::nullopt);
            return;
    }
}

void TDrawGrid::GestureDragTo(const QPoint& cell) {
    if (!FGestureDragging || cell == FGestureCell) {
        return;
    }
    if (FGesture == TGridGesture::Rectangle) {
        const std::optional<TGridRect> before = DraggedRectangle();
        FGestureCell = cell;
        UpdateRectangleOutline(before);
        return;
    }
    // The cells on the line from the last one reported, which is left out, to this one.
    std::vector<QPoint> crossed;
    bool first = true;
    ForEachCellOnLine(FGestureCell.x(), FGestureCell.y(), cell.x(), cell.y(),
                      [&](int col, int row) {
                          if (!first && IsInGrid(QPoint(col, row))) {
                              crossed.emplace_back(col, row);
                          }
                          first = false;
                      });
    FGestureCell = cell;
    if (!crossed.empty()) {
        emit StrokeCrossed(crossed);
    }
}

void TDrawGrid::GestureRelease() {
    FAutoScrollTimer.stop();
    const std::optional<TGridRect> rectangle = DraggedRectangle();
    FGestureDragging = false;
    if (FGesture == TGridGesture::Stroke) {
        emit StrokeEnded();
    } else if (rectangle) {
        // The outline goes before the cells are filled, so nothing of it is left on them.
        viewport()->repaint(OutlineRegion(*rectangle));
        emit RectangleDragged(*rectangle);
    }
}

// A drag in progress ends: a stroke is reported ended, a rectangle dropped unreported.
void TDrawGrid::EndGesture() {
    if (!FGestureDragging) {
        return;
    }
    FAutoScrollTimer.stop();
    const std::optional<TGridRect> rectangle = DraggedRectangle();
    FGestureDragging = false;
    if (FGesture == TGridGesture::Stroke) {
        emit StrokeEnded();
    } else if (rectangle) {
        viewport()->repaint(OutlineRegion(*rectangle));
    }
}

void TDrawGrid::UpdateRectangleOutline(const std::optional<TGridRect>& before) {
    QRegion dirty;
    if (before) {
        dirty += OutlineRegion(*before);
    }
    if (const std::optional<TGridRect> now = DraggedRectangle()) {
        dirty += OutlineRegion(*now);
    }
    if (!dirty.isEmpty()) {
        viewport()->update(dirty);
    }
}

namespace {

// The outline is a light band between two dark ones along the rectangle's edge, inside it, so
// it shows on any cell; each band is this wide at a cell size.
int OutlineBand(int cellSize) {
    return cellSize >= TDrawGrid::DefaultCellSize ? 2 : 1;
}

// The pixels of a block of cells in the viewport, from the first pixel of the first cell (at
// `left`, `top`) to the last of the last (at `right`, `bottom`), whether in view or not; far
// out of view they stop a little past it.
QRect BlockPixels(qint64 left, qint64 top, qint64 right, qint64 bottom, int cellSize) {
    const auto near = [](qint64 at) {
        return static_cast<int>(std::clamp<qint64>(at, -64, 1 << 20));
    };
    return QRect(QPoint(near(left), near(top)),
                 QPoint(near(right + cellSize - 1), near(bottom + cellSize - 1)));
}

}  // namespace

QRegion TDrawGrid::OutlineRegion(const TGridRect& cells) const {
    const QRect block = BlockPixels(ColX(cells.Left), RowY(cells.Top), ColX(cells.Right),
                                    RowY(cells.Bottom), FCellSize);
    const int width = 3 * OutlineBand(FCellSize);
    const QRect inner = block.adjusted(width, width, -width, -width);
    QRegion region(block);
    if (inner.isValid()) {
        region -= QRegion(inner);
    }
    return region & QRegion(viewport()->rect());
}

void TDrawGrid::SetMarkedCells(std::vector<TGridRect> blocks) {
    if (blocks == FMarkedCells) {
        return;  // no repaint: a level opened without marks paints once
    }
    FMarkedCells = std::move(blocks);
    viewport()->update();
}

QColor TDrawGrid::MarkOutlineColour() {
    return QColor(255, 140, 0);
}

// Each marked block: a band of the mark's colour two bands wide along its edge, inside it, and a
// dark band within, so that it shows on light and dark cells and differs from the selection's
// and the Rectangle tool's outlines.
void TDrawGrid::PaintMarkedCells(QPainter& painter) {
    const std::optional<TGridRect> inView = VisibleCellsIn(viewport()->rect());
    if (!inView) {
        return;
    }
    const int band = OutlineBand(FCellSize);
    const QColor colour = MarkOutlineColour();
    for (const TGridRect& cells : FMarkedCells) {
        if (cells.Right < inView->Left || cells.Left > inView->Right ||
            cells.Bottom < inView->Top || cells.Top > inView->Bottom) {
            continue;
        }
        const QRect block = BlockPixels(ColX(cells.Left), RowY(cells.Top), ColX(cells.Right),
                                        RowY(cells.Bottom), FCellSize);
        const auto frame = [&](int inset, int width, const QColor& fill) {
            const QRect box = block.adjusted(inset, inset, -inset, -inset);
            if (!box.isValid()) {
                return;
            }
            painter.fillRect(QRect(box.left(), box.top(), box.width(), width), fill);
            painter.fillRect(QRect(box.left(), box.bottom() - width + 1, box.width(), width), fill);
            painter.fillRect(QRect(box.left(), box.top(), width, box.height()), fill);
            painter.fillRect(QRect(box.right() - width + 1, box.top(), width, box.height()), fill);
        };
        frame(0, 2 * band, colour);
        frame(2 * band, band, Qt::black);
    }
}

std::optional<TGridRect> TDrawGrid::PreviewCells() const {
    if (!FPreviewCell || FPointerCell.x() < 0) {
        return std::nullopt;
    }
    return TGridRect{FPointerCell.x(), FPointerCell.y(),
                     std::min(FPointerCell.x() + FPreviewSize.width(), FColCount) - 1,
                     std::min(FPointerCell.y() + FPreviewSize.height(), FRowCount) - 1};
}

void TDrawGrid::SetPointerPreview(QSize cells, TPreviewCellHandler cellImage) {
    UpdatePreview(PreviewCells(), std::nullopt);
    FPreviewSize = cells;
    FPreviewCell = cells.isEmpty() ? TPreviewCellHandler() : std::move(cellImage);
    UpdatePreview(std::nullopt, PreviewCells());
}

void TDrawGrid::ClearPointerPreview() {
    SetPointerPreview(QSize(), {});
}

void TDrawGrid::UpdatePreview(const std::optional<TGridRect>& before,
                              const std::optional<TGridRect>& after) {
    QRegion dirty;
    for (const std::optional<TGridRect>& cells : {before, after}) {
        if (cells) {
            dirty += QRegion(BlockPixels(ColX(cells->Left), RowY(cells->Top), ColX(cells->Right),
                                         RowY(cells->Bottom), FCellSize)) &
                     QRegion(viewport()->rect());
        }
    }
    if (!dirty.isEmpty()) {
        viewport()->update(dirty);
    }
}

// The block's cells half see-through over the level's, from 25 % up; at every zoom its outline,
// as a dragged rectangle's.
void TDrawGrid::PaintPointerPreview(QPainter& painter) {
    const std::optional<TGridRect> cells = PreviewCells();
    if (!cells) {
        return;
    }
    if (FCellSize >= SmallestLinedCellSize) {
        const TGridRect view = CellsInView();
        painter.setOpacity(0.6);
        for (int col = std::max(cells->Left, view.Left); col <= std::min(cells->Right, view.Right);
             ++col) {
            for (int row = std::max(cells->Top, view.Top);
                 row <= std::min(cells->Bottom, view.Bottom); ++row) {
                const QImage& image = FPreviewCell(col - cells->Left, row - cells->Top);
                painter.drawImage(QPoint(static_cast<int>(ColX(col)), static_cast<int>(RowY(row))),
                                  image);
            }
        }
        painter.setOpacity(1.0);
    }
    PaintOutline(painter, *cells);
}

void TDrawGrid::PaintRectangleOutline(QPainter& painter) {
    if (const std::optional<TGridRect> rectangle = DraggedRectangle()) {
        PaintOutline(painter, *rectangle);
    }
}

void TDrawGrid::PaintOutline(QPainter& painter, const TGridRect& cells) {
    const QRect block = BlockPixels(ColX(cells.Left), RowY(cells.Top), ColX(cells.Right),
                                    RowY(cells.Bottom), FCellSize);
    const int band = OutlineBand(FCellSize);
    const auto frame = [&](int inset, const QColor& colour) {
        const QRect box = block.adjusted(inset, inset, -inset, -inset);
        if (!box.isValid()) {
            return;
        }
        painter.fillRect(QRect(box.left(), box.top(), box.width(), band), colour);
        painter.fillRect(QRect(box.left(), box.bottom() - band + 1, box.width(), band), colour);
        painter.fillRect(QRect(box.left(), box.top(), band, box.height()), colour);
        painter.fillRect(QRect(box.right() - band + 1, box.top(), band, box.height()), colour);
    };
    frame(0, Qt::black);
    frame(band, Qt::white);
    frame(2 * band, Qt::black);
}

}  // namespace lodeforge
