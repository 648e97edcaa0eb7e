/*
 * Draws a grid of cells as a small picture with an outline over the cells in view, and turns mouse
 * and key input into signals asking for the view to move. FPicture is a cache: AllCellsChanged
 * marks it stale and Picture rebuilds it when next painted or asked for, while CellsChanged
 * redraws the touched pixels of a current, visible one. The input handlers leave FView alone; the
 * outline moves when SetViewCells is called. Pixels and cells are converted through FCols, FRows
 * and PictureSize, so SetCounts resizes the widget and marks the picture stale together.
 */
#include "widgets/Overview.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFocusFrame>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

namespace lodeforge {

namespace {

QColor ViewFrameColour() {
    return QColor(255, 255, 0);
}

// Assistive tools see a picture they can focus, named and described by the overview.
class TOverviewAccessible : public QAccessibleWidget {
  public:
    explicit TOverviewAccessible(TOverview* overview)
        : QAccessibleWidget(overview, QAccessible::Graphic) {}

    // A name or description set on the widget wins; these texts fill in when it is empty.
    QString text(QAccessible::Text kind) const override {
        const auto* overview = static_cast<const TOverview*>(widget());
        if (kind == QAccessible::Name && overview->accessibleName().isEmpty()) {
            return QStringLiteral("Overview");
        }
        if (kind == QAccessible::Description && overview->accessibleDescription().isEmpty()) {
            return overview->ViewDescription();
        }
        return QAccessibleWidget::text(kind);
    }
};

QAccessibleInterface* OverviewAccessibleFactory(const QString& className, QObject* object) {
    // The class name includes the namespace, as Qt passes it. The checks come before the cast, and
    // a null result lets Qt try other factories.
    if (className == QLatin1String(TOverview::staticMetaObject.className()) && object != nullptr &&
        object->isWidgetType()) {
        return new TOverviewAccessible(static_cast<TOverview*>(object));
    }
    return nullptr;
}

// A frame in the highlight colour beside the overview's picture, so that it shows round the
// level's darkest pictures as well as on the window's colour.
class TOverviewFocusFrame : public QFocusFrame {
  public:
    using QFocusFrame::QFocusFrame;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Highlight));
    }
};

// A key's move of the view, in cells: a tenth of the view's extent, or the whole of it.
int KeyStep(int extent, bool large) {
    // A view 40 cells wide steps by 4; one of 5 cells would give 0 and is raised to 1, so a key
    // press still asks for a move.
    return std::max(1, large ? extent : extent / 10);
}

}  // namespace

TOverview::TOverview(QWidget* parent) : QWidget(parent) {
    // The static's initialiser runs for the first overview built and is skipped for later ones.
    static const bool Installed = [] {
        QAccessible::installFactory(OverviewAccessibleFactory);
        return true;
    }();
    (void)Installed;
    // Qt does not clear the background, so paintEvent has to cover its whole region. It can
    // because the widget's fixed size equals the picture's.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(PictureSize());
    FFocusFrame = new TOverviewFocusFrame(this);
    FFocusFrame->hide();
}

// The frame lives beside the overview, in its parent, while shown.
TOverview::~TOverview() {
    // If the parent destroyed the frame first, the QPointer is null and nothing is deleted twice.
    delete FFocusFrame.data();
}

void TOverview::SetOnCellColour(TCellColourHandler handler) {
    FCellColour = std::move(handler);
    AllCellsChanged();
}

void TOverview::SetCounts(int cols, int rows) {
    // Both counts stay at 1 or more because the pixel and cell conversions divide by them.
    cols = std::max(1, cols);
    rows = std::max(1, rows);
    if (cols == FCols && rows == FRows) {
        return;
    }
    FCols = cols;
    FRows = rows;
    setFixedSize(PictureSize());
    AllCellsChanged();
    ViewDescriptionChanged();
}

// The grid's aspect kept, its longer side MaxSide pixels.
QSize TOverview::PictureSize() const {
    const int longer = std::max(FCols, FRows);
    // A 100 x 50 grid gives 256 x 128 pixels. For 1000 x 2 the height would be 2 * 256 / 1000 = 0,
    // so it is raised to 1.
    return QSize(std::max(1, FCols * MaxSide / longer), std::max(1, FRows * MaxSide / longer));
}

QSize TOverview::sizeHint() const {
    return PictureSize();
}

void TOverview::AllCellsChanged() {
    // Several calls before the next paint cost a single redraw.
    FStale = true;
    update();
}

void TOverview::CellsChanged(const TGridRect& cells) {
    if (FStale || !isVisible()) {
        FStale = true;  // drawn whole when next shown
        return;
    }
    // The pixels whose cells may include these, one more on each side for the rounding.
    const QSize size = FPicture.size();
    // The cells' right and bottom are inclusive, hence the + 1. With 40 columns on 256 pixels,
    // column 1 gives 6 - 1 = 5 to 80 * 256 / 1600 = 12, which holds its real pixels 7 to 12. The
    // products are 64-bit so that large grids do not overflow, and the intersection trims what
    // falls outside the picture.
    const QRect pixels =
        QRect(QPoint(static_cast<int>(qint64{cells.Left} * size.width() / FCols) - 1,
                     static_cast<int>(qint64{cells.Top} * size.height() / FRows) - 1),
              QPoint(static_cast<int>(qint64{cells.Right + 1} * size.width() / FCols),
                     static_cast<int>(qint64{cells.Bottom + 1} * size.height() / FRows))) &
        FPicture.rect();
    if (pixels.isEmpty()) {
        return;
    }
    DrawPixels(pixels);
    // Many scattered changes (the copies of a single-instance tile emptied) show as one repaint
    // of the whole picture rather than a region of hundreds of parts.
    if (++FUpdates <= 64) {
        update(pixels);
    } else if (FUpdates == 65) {
        update();
    }
}

void TOverview::CellsChanged(const std::vector<TCellPos>& cells) {
    for (const TCellPos& cell : cells) {
        // The whole picture will be drawn later, so the rest of the list need not be walked.
        if (FStale || !isVisible()) {
            FStale = true;
            return;
        }
        CellsChanged(TGridRect{cell.Column, cell.Row, cell.Column, cell.Row});
    }
}

const QImage& TOverview::Picture() {
    if (FStale) {
        FPicture = QImage(PictureSize(), QImage::Format_RGB32);
        // Cleared before drawing, so that a colour handler calling AllCellsChanged leaves the
        // picture marked stale. The new image starts uninitialised, and drawing its full rectangle
        // fills it.
        FStale = false;
        DrawPixels(FPicture.rect());
    }
    return FPicture;
}

// Pixel x covers the columns from x * FCols / width up to (x + 1) * FCols / width, and at least
// one; the rows alike.
void TOverview::DrawPixels(const QRect& pixels) {
    FDrawnPixels += qint64{pixels.width()} * pixels.height();
    const int width = FPicture.width();
    const int height = FPicture.height();
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        const int firstRow = static_cast<int>(qint64{y} * FRows / height);
        const int endRow = std::max(firstRow + 1, static_cast<int>(qint64{y + 1} * FRows / height));
        // Format_RGB32 holds one QRgb per pixel. scanLine detaches shared data, so a copy of the
        // picture held elsewhere keeps its old pixels.
        auto* target = reinterpret_cast<QRgb*>(FPicture.scanLine(y));
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            const int firstCol = static_cast<int>(qint64{x} * FCols / width);
            // With 1000 columns on 256 pixels, pixel 1 covers columns 3 to 6. With 40 columns,
            // pixel 0 would end at column 0 and cover nothing, so the end is raised to 1.
            const int endCol =
                std::max(firstCol + 1, static_cast<int>(qint64{x + 1} * FCols / width));
            int red = 0;
            int green = 0;
            int blue = 0;
            for (int row = firstRow; row < endRow; ++row) {
                for (int col = firstCol; col < endCol; ++col) {
                    const QRgb colour = FCellColour ? FCellColour(col, row) : qRgb(0, 0, 0);
                    red += qRed(colour);
                    green += qGreen(colour);
                    blue += qBlue(colour);
                }
            }
            const int count = (endRow - firstRow) * (endCol - firstCol);
            // Adding half the count rounds to nearest: reds of 10 and 13 sum to 23, and (23 + 1) /
            // 2 gives 12 rather than 11.
            const int half = count / 2;
            target[x] = qRgb((red + half) / count, (green + half) / count, (blue + half) / count);
        }
    }
}

QRect TOverview::PixelsOf(const TGridRect& cells) const {
    const QSize size = PictureSize();
    // Rounds up to the first pixel that CellAt maps to this index or a later one. With 40 columns
    // on 256 pixels, cells 0 to 19 run from pixel 0 to 128 - 1 = 127.
    const auto from = [](int index, int extent, int count) {
        return static_cast<int>((qint64{index} * extent + count - 1) / count);
    };
    const int left = std::clamp(from(cells.Left, size.width(), FCols), 0, size.width() - 1);
    const int top = std::clamp(from(cells.Top, size.height(), FRows), 0, size.height() - 1);
    const int right =
        std::clamp(from(cells.Right + 1, size.width(), FCols) - 1, left, size.width() - 1);
    const int bottom =
        std::clamp(from(cells.Bottom + 1, size.height(), FRows) - 1, top, size.height() - 1);
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

QPoint TOverview::CellAt(const QPoint& pos) const {
    const QSize size = PictureSize();
    // A drag may leave the widget; the clamp then gives the nearest edge cell.
    const int x = std::clamp(pos.x(), 0, size.width() - 1);
    const int y = std::clamp(pos.y(), 0, size.height() - 1);
    return QPoint(static_cast<int>(qint64{x} * FCols / size.width()),
                  static_cast<int>(qint64{y} * FRows / size.height()));
}

QRect TOverview::ViewFrame() const {
    return PixelsOf(FView);
}

void TOverview::SetViewCells(const TGridRect& cells) {
    if (cells == FView) {
        return;
    }
    // The old frame has to be taken before FView changes, or its outline would stay on screen.
    const QRect before = ViewFrame();
    FView = cells;
    update(before);
    update(ViewFrame());
    ViewDescriptionChanged();
}

QString TOverview::ViewDescription() const {
    if (FView.Width() <= 0 || FView.Height() <= 0) {
        return QStringLiteral("No cells in view, of %1 x %2 cells").arg(FCols).arg(FRows);
    }
    return QStringLiteral("Columns %1 to %2, Rows %3 to %4 in view, of %5 x %6 cells")
        .arg(FView.Left)
        .arg(FView.Right)
        .arg(FView.Top)
        .arg(FView.Bottom)
        .arg(FCols)
        .arg(FRows);
}

void TOverview::ViewDescriptionChanged() {
    // The event is built just while an assistive tool is active.
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&event);
    }
}

void TOverview::paintEvent(QPaintEvent* event) {
    FUpdates = 0;
    // Brings a stale picture up to date before anything is copied from it.
    const QImage& picture = Picture();
    QPainter painter(this);
    for (const QRect& area : event->region()) {
        // Widget and picture coordinates are the same, so the area serves as both target and
        // source.
        painter.drawImage(area.topLeft(), picture, area);
    }
    painter.setPen(ViewFrameColour());
    painter.setBrush(Qt::NoBrush);
    // A one-pixel pen draws a rectangle one pixel wider and taller than its size, hence the - 1.
    // The outline goes over the picture and not into it, so moving the view redraws no cells.
    painter.drawRect(ViewFrame().adjusted(0, 0, -1, -1));
}

void TOverview::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        const QPoint cell = CellAt(event->position().toPoint());
        emit ViewMoveRequested(cell.x(), cell.y());
    }
}

void TOverview::mouseMoveEvent(QMouseEvent* event) {
    // A move event reports no single button; the held ones are in buttons().
    if (event->buttons() & Qt::LeftButton) {
        const QPoint cell = CellAt(event->position().toPoint());
        emit ViewMoveRequested(cell.x(), cell.y());
    }
}

void TOverview::keyPressEvent(QKeyEvent* event) {
    const bool large = event->modifiers() & Qt::ShiftModifier;
    const int across = KeyStep(FView.Width(), large);
    const int down = KeyStep(FView.Height(), large);
    switch (event->key()) {
        case Qt::Key_Left:
            emit ViewScrollRequested(-across, 0);
            break;
        case Qt::Key_Right:
            emit ViewScrollRequested(across, 0);
            break;
        case Qt::Key_Up:
            emit ViewScrollRequested(0, -down);
            break;
        case Qt::Key_Down:
            emit ViewScrollRequested(0, down);
            break;
        case Qt::Key_PageUp:
            emit ViewScrollRequested(0, -KeyStep(FView.Height(), true));
            break;
        case Qt::Key_PageDown:
            emit ViewScrollRequested(0, KeyStep(FView.Height(), true));
            break;
        case Qt::Key_Home:
            // The whole grid's size reaches the corner from any position; the receiver has to stop
            // at the edge.
            emit ViewScrollRequested(-FCols, -FRows);
            break;
        case Qt::Key_End:
            emit ViewScrollRequested(FCols, FRows);
            break;
        case Qt::Key_Escape:
            emit KeyboardReturnRequested();
            break;
        default:
            QWidget::keyPressEvent(event);
            // Returning here skips accept, so an unhandled key can go on to the parent widget.
            return;
    }
    event->accept();
}

// The frame stands in the margin round the picture, which stays as it is.
void TOverview::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // Moves the frame into the overview's parent and shows it around the overview.
    FFocusFrame->setWidget(this);
}

void TOverview::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    // With no widget to follow, the frame hides.
    FFocusFrame->setWidget(nullptr);
}

}  // namespace lodeforge
