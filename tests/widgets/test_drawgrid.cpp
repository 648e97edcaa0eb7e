#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "TestPictures.h"
#include "widgets/DrawGrid.h"

using lodeforge::gdFocused;
using lodeforge::gdSelected;
using lodeforge::TDrawGrid;
using lodeforge::TGridDrawState;
using lodeforge::TGridRect;

Q_DECLARE_METATYPE(lodeforge::TGridRect)

namespace lodeforge {
// Readable failure messages for QCOMPARE.
char* toString(const TGridRect& rect) {
    return QTest::toString(QStringLiteral("{%1, %2, %3, %4}")
                               .arg(rect.Left)
                               .arg(rect.Top)
                               .arg(rect.Right)
                               .arg(rect.Bottom));
}
}  // namespace lodeforge

namespace {

// The test handler paints each cell in a colour that names it, so a pixel tells which cell was
// drawn there and whether it was drawn as selected.
QColor CellColour(int col, int row, bool selected) {
    return QColor(selected ? 255 : 0, col, row);
}

QColor Inverted(const QColor& colour) {
    return QColor(255 - colour.red(), 255 - colour.green(), 255 - colour.blue());
}

QPoint CentreOf(int col, int row) {  // for a grid scrolled to its top-left
    return QPoint(col * TDrawGrid::DefaultPitch + 16, row * TDrawGrid::DefaultPitch + 16);
}

// How many pixels of the top edge of a cell (in a grid scrolled to its top-left) the focus
// frame's dots inverted.
int invertedOnTopEdge(const QImage& image, int col, int row, bool selected) {
    const QColor dot = Inverted(CellColour(col, row, selected));
    int count = 0;
    for (int x = 0; x < TDrawGrid::DefaultCellSize; ++x) {
        count += image.pixelColor(col * TDrawGrid::DefaultPitch + x,
                                  row * TDrawGrid::DefaultPitch) == dot;
    }
    return count;
}

struct DrawCall {
    int col;
    int row;
    TGridDrawState state;
};

const QColor kSilver(192, 192, 192);
const QColor kGrey(128, 128, 128);
const QSize kViewportSize(200, 150);  // 6 x 4 cells fully, 7 x 5 partly visible

// Runs the repaints the last action asked for: widgets post them as events, so the screen
// shows the result once the posted events are delivered.
void DeliverRepaints() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

}  // namespace

class DrawGridTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();

    void gridLinesAndBackground_data();
    void gridLinesAndBackground();
    void cellsWithoutHandlerShowWidgetColour();
    void focusedCurrentCellIsMarked();
    void selectionChangesAreRepainted();
    void scrollingIsInWholeCells();
    void cellRect_data();
    void cellRect();

    void mouseSelection();
    void movesWithoutAButtonChangeNothing();
    void aClickPastTheLastColumnSelectsNothing();
    void mouseGestures_data();
    void mouseGestures();
    void mouseDragAutoScrolls_data();
    void mouseDragAutoScrolls();
    void keyboard_data();
    void keyboard();
    void tabLeavesTheGrid();
    void countChangeCollapsesSelection();
    void selectionBeyondCounts();

    void paintCellsNowPaintsOneCellInItsOwnState();
    void paintCellsNowPaintsTheVisibleBlockEachInItsOwnState();
    void refreshRepaintsBeforeReturning();
    void keyReleasedSkipsAutoRepeat();

    void zoomedGeometryAndHitTesting_data();
    void zoomedGeometryAndHitTesting();
    void cellsComeFromTheCellImages_data();
    void cellsComeFromTheCellImages();
    void smallStepsPaintAveragesWithoutLines_data();
    void smallStepsPaintAveragesWithoutLines();
    void keptColoursFollowPaintCellsNow();
    void scatteredCellsRepaintAsTheWholeViewWould_data();
    void scatteredCellsRepaintAsTheWholeViewWould();
    void wheelCrossesMoreCellsZoomedOut();
    void fitLevelCentreOnAndScrollByCells();
    void wheel_data();
    void wheel();
    void everyZoomStepKeepsTheCellUnderThePointer_data();
    void everyZoomStepKeepsTheCellUnderThePointer();
    void middleButtonPans();
    void autoScrollSpeedsUpWithTheDistance_data();
    void autoScrollSpeedsUpWithTheDistance();

    // Gestures: the pointer tools' presses and drags, reported as cells.
    void aStrokeReportsEveryCellThePointerCrosses();
    void aRectangleIsOutlinedWhileDraggedAndReportedOnRelease();
    void clicksAndRightClicksReportTheirCell();
    void changingTheGestureEndsADragInProgress();
    void keyPressedSkipsAutoRepeatAndTheGridsOwnKeys();

  private:
    // The grid's pixels as they are on screen, after pending repaints ran (or not).
    QImage Screen(bool settle = true);
    const DrawCall* LastCallFor(int col, int row) const;
    void Press(int col, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

    std::unique_ptr<QWidget> window_;
    TDrawGrid* grid_ = nullptr;
    QLineEdit* edit_ = nullptr;
    std::vector<DrawCall> calls_;
};

void DrawGridTest::init() {
    window_ = std::make_unique<QWidget>();
    grid_ = new TDrawGrid(window_.get());
    edit_ = new QLineEdit(window_.get());
    grid_->SetColCount(20);
    grid_->SetRowCount(20);
    grid_->SetOnDrawCell(
        [this](QPainter& painter, int col, int row, const QRect& rect, TGridDrawState state) {
            calls_.push_back({col, row, state});
            painter.fillRect(rect, CellColour(col, row, state.testFlag(gdSelected)));
        });
    grid_->setGeometry(0, 0, 300, 300);
    window_->resize(400, 400);
    edit_->move(0, 350);
    window_->show();
    // Size the grid so that its viewport, beside both scroll bars, is exactly kViewportSize.
    grid_->resize(grid_->size() + kViewportSize - grid_->viewport()->size());
    QCOMPARE(grid_->viewport()->size(), kViewportSize);
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    grid_->setFocus();
    QVERIFY(grid_->hasFocus());
    DeliverRepaints();
    calls_.clear();
}

void DrawGridTest::cleanup() {
    window_.reset();
    calls_.clear();
}

QImage DrawGridTest::Screen(bool settle) {
    if (settle) {
        DeliverRepaints();
    }
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(window_->winId());
    const QPoint origin = grid_->viewport()->mapTo(window_.get(), QPoint(0, 0));
    return shot.toImage().copy(QRect(origin, grid_->viewport()->size()));
}

const DrawCall* DrawGridTest::LastCallFor(int col, int row) const {
    for (auto it = calls_.rbegin(); it != calls_.rend(); ++it) {
        if (it->col == col && it->row == row) {
            return &*it;
        }
    }
    return nullptr;
}

void DrawGridTest::Press(int col, int row, Qt::KeyboardModifiers modifiers) {
    QTest::mousePress(grid_->viewport(), Qt::LeftButton, modifiers, CentreOf(col, row));
}

// --- Painting ---------------------------------------------------------------------------------

void DrawGridTest::gridLinesAndBackground_data() {
    QTest::addColumn<QColor>("face");
    QTest::addColumn<QColor>("line");
    QTest::newRow("ordinary face") << QColor(200, 180, 160) << kSilver;
    QTest::newRow("silver face") << kSilver << kGrey;
}

void DrawGridTest::gridLinesAndBackground() {
    QFETCH(QColor, face);
    QFETCH(QColor, line);
    QPalette palette = grid_->palette();
    palette.setColor(QPalette::Button, face);
    grid_->setPalette(palette);
    grid_->SetColCount(3);
    grid_->SetRowCount(2);
    grid_->clearFocus();                // no focus frame over the pixels checked here
    QCoreApplication::processEvents();  // the scroll area hides its bars from the event loop

    const QImage image = grid_->viewport()->grab().toImage();
    KeepTestPicture(image, QStringLiteral("lines-%1").arg(QTest::currentDataTag()));
    // Cells repeat every 33 px: 32 px of cell, then a 1-px line.
    QCOMPARE(image.pixelColor(0, 0), CellColour(0, 0, true));
    QCOMPARE(image.pixelColor(31, 31), CellColour(0, 0, true));
    QCOMPARE(image.pixelColor(33, 0), CellColour(1, 0, false));
    QCOMPARE(image.pixelColor(66 + 31, 33 + 31), CellColour(2, 1, false));
    QCOMPARE(image.pixelColor(32, 10), line);
    QCOMPARE(image.pixelColor(10, 32), line);
    QCOMPARE(image.pixelColor(32, 32), line);
    // The lines after the last column and row, then the widget's colour.
    QCOMPARE(image.pixelColor(98, 50), line);
    QCOMPARE(image.pixelColor(50, 65), line);
    QCOMPARE(image.pixelColor(99, 10), face);
    QCOMPARE(image.pixelColor(image.width() - 1, 10), face);
    QCOMPARE(image.pixelColor(10, 66), face);
    QCOMPARE(image.pixelColor(image.width() - 1, image.height() - 1), face);
    // Nothing to scroll: no scroll bars, the grid's whole area is the viewport.
    QCOMPARE(grid_->viewport()->size(), grid_->size());
}

void DrawGridTest::cellsWithoutHandlerShowWidgetColour() {
    grid_->SetOnDrawCell(nullptr);
    grid_->clearFocus();
    const QImage image = grid_->viewport()->grab().toImage();
    const QColor face = grid_->palette().color(QPalette::Button);
    QCOMPARE(image.pixelColor(CentreOf(0, 0)), face);
    QCOMPARE(image.pixelColor(CentreOf(3, 2)), face);
    QCOMPARE(image.pixelColor(32, 5), kSilver);
}

void DrawGridTest::focusedCurrentCellIsMarked() {
    grid_->SetSelection(TGridRect{1, 1, 2, 2});  // current cell (2, 2)

    QImage image = Screen();
    KeepTestPicture(image, QStringLiteral("focus"));
    QCOMPARE(invertedOnTopEdge(image, 2, 2, true), 16);  // every other pixel
    QCOMPARE(image.pixelColor(CentreOf(2, 2)), CellColour(2, 2, true));
    QCOMPARE(invertedOnTopEdge(image, 1, 1, true), 0);
    QCOMPARE(LastCallFor(2, 2)->state, gdSelected | gdFocused);
    QCOMPARE(LastCallFor(1, 1)->state, TGridDrawState(gdSelected));

    // Without the focus the selection still shows, the focus mark does not.
    edit_->setFocus();
    image = Screen();
    QCOMPARE(invertedOnTopEdge(image, 2, 2, true), 0);
    QCOMPARE(image.pixelColor(2 * 33, 2 * 33), CellColour(2, 2, true));
    QCOMPARE(LastCallFor(2, 2)->state, TGridDrawState(gdSelected));
}

void DrawGridTest::selectionChangesAreRepainted() {
    QCOMPARE(Screen().pixelColor(CentreOf(0, 0)), CellColour(0, 0, true));

    grid_->SetSelection(TGridRect{2, 1, 3, 3});
    calls_.clear();
    const QImage image = Screen();
    QCOMPARE(image.pixelColor(CentreOf(0, 0)), CellColour(0, 0, false));
    QCOMPARE(image.pixelColor(CentreOf(2, 1)), CellColour(2, 1, true));
    QCOMPARE(image.pixelColor(CentreOf(3, 3)), CellColour(3, 3, true));
    QCOMPARE(image.pixelColor(CentreOf(4, 3)), CellColour(4, 3, false));
    // Only the cells whose state changed were drawn again.
    QCOMPARE(int(calls_.size()), 1 + 2 * 3);

    // Shrinking repaints the cells that left; the ones that stayed are not drawn again.
    grid_->SetSelection(TGridRect{2, 1, 3, 2});
    calls_.clear();
    QCOMPARE(Screen().pixelColor(CentreOf(3, 3)), CellColour(3, 3, false));
    QVERIFY(LastCallFor(2, 1) == nullptr);
    QCOMPARE(LastCallFor(2, 3)->state, TGridDrawState());
}

void DrawGridTest::scrollingIsInWholeCells() {
    QCOMPARE(grid_->horizontalScrollBar()->maximum(), 20 - 6);  // last column fully in view
    QCOMPARE(grid_->verticalScrollBar()->maximum(), 20 - 4);
    QCOMPARE(grid_->VisibleColCount(), 7);
    QCOMPARE(grid_->VisibleRowCount(), 5);

    grid_->horizontalScrollBar()->setValue(3);
    grid_->verticalScrollBar()->setValue(2);
    QCOMPARE(grid_->LeftCol(), 3);
    QCOMPARE(grid_->TopRow(), 2);
    QImage image = Screen();
    QCOMPARE(image.pixelColor(CentreOf(0, 0)), CellColour(3, 2, false));
    QCOMPARE(image.pixelColor(CentreOf(1, 2)), CellColour(4, 4, false));
    QCOMPARE(image.pixelColor(CentreOf(5, 0)), CellColour(8, 2, false));  // moved, not redrawn
    QCOMPARE(image.pixelColor(32, 5), kSilver);

    grid_->horizontalScrollBar()->setValue(14);
    image = Screen();
    KeepTestPicture(image, QStringLiteral("scrolled"));
    QCOMPARE(grid_->VisibleColCount(), 6);
    QCOMPARE(image.pixelColor(CentreOf(5, 0)), CellColour(19, 2, false));
    QCOMPARE(image.pixelColor(6 * 33 + 1, 5), grid_->palette().color(QPalette::Button));
}

void DrawGridTest::cellRect_data() {
    QTest::addColumn<int>("leftCol");
    QTest::addColumn<int>("topRow");
    QTest::addColumn<int>("col");
    QTest::addColumn<int>("row");
    QTest::addColumn<QRect>("expected");
    QTest::newRow("top-left") << 0 << 0 << 0 << 0 << QRect(0, 0, 32, 32);
    QTest::newRow("inner") << 0 << 0 << 2 << 3 << QRect(66, 99, 32, 32);
    QTest::newRow("cut by right edge") << 0 << 0 << 6 << 1 << QRect(198, 33, 2, 32);
    QTest::newRow("cut by bottom edge") << 0 << 0 << 1 << 4 << QRect(33, 132, 32, 18);
    QTest::newRow("past right edge") << 0 << 0 << 7 << 0 << QRect();
    QTest::newRow("past bottom edge") << 0 << 0 << 0 << 5 << QRect();
    QTest::newRow("negative") << 0 << 0 << -1 << 0 << QRect();
    QTest::newRow("scrolled away left") << 3 << 2 << 2 << 2 << QRect();
    QTest::newRow("scrolled away up") << 3 << 2 << 3 << 1 << QRect();
    QTest::newRow("first after scrolling") << 3 << 2 << 3 << 2 << QRect(0, 0, 32, 32);
    QTest::newRow("last column") << 14 << 0 << 19 << 0 << QRect(165, 0, 32, 32);
    QTest::newRow("beyond ColCount, inside viewport") << 14 << 0 << 20 << 0 << QRect();
    QTest::newRow("beyond RowCount, inside viewport") << 0 << 16 << 0 << 20 << QRect();
}

void DrawGridTest::cellRect() {
    QFETCH(int, leftCol);
    QFETCH(int, topRow);
    QFETCH(int, col);
    QFETCH(int, row);
    QFETCH(QRect, expected);
    grid_->horizontalScrollBar()->setValue(leftCol);
    grid_->verticalScrollBar()->setValue(topRow);
    QCOMPARE(grid_->CellRect(col, row), expected);
}

// --- Selection --------------------------------------------------------------------------------

void DrawGridTest::mouseSelection() {
    edit_->setFocus();

    Press(2, 1);
    QVERIFY(grid_->hasFocus());
    QCOMPARE(grid_->Selection(), (TGridRect{2, 1, 2, 1}));
    QCOMPARE(QPoint(grid_->Col(), grid_->Row()), QPoint(2, 1));

    // Dragging spans from the pressed cell, which stays current; a line pixel belongs to the
    // cell before it.
    QTest::mouseMove(grid_->viewport(), CentreOf(4, 3));
    QCOMPARE(grid_->Selection(), (TGridRect{2, 1, 4, 3}));
    QCOMPARE(QPoint(grid_->Col(), grid_->Row()), QPoint(2, 1));
    QTest::mouseMove(grid_->viewport(), QPoint(32, 32));
    QCOMPARE(grid_->Selection(), (TGridRect{0, 0, 2, 1}));
    QTest::mouseMove(grid_->viewport(), CentreOf(3, 2));
    QTest::mouseRelease(grid_->viewport(), Qt::LeftButton, {}, CentreOf(3, 2));
    QCOMPARE(grid_->Selection(), (TGridRect{2, 1, 3, 2}));
    QCOMPARE(QPoint(grid_->Col(), grid_->Row()), QPoint(2, 1));
    const QImage image = Screen();
    QCOMPARE(image.pixelColor(CentreOf(3, 2)), CellColour(3, 2, true));
    QCOMPARE(image.pixelColor(CentreOf(4, 3)), CellColour(4, 3, false));
    QCOMPARE(image.pixelColor(CentreOf(0, 0)), CellColour(0, 0, false));
    // The focus frame sits on the pressed cell, not on the cell where the drag ended.
    QCOMPARE(invertedOnTopEdge(image, 2, 1, true), 16);
    QCOMPARE(invertedOnTopEdge(image, 3, 2, true), 0);
}

void DrawGridTest::movesWithoutAButtonChangeNothing() {
    Press(2, 1);
    QTest::mouseMove(grid_->viewport(), CentreOf(3, 2));
    QTest::mouseRelease(grid_->viewport(), Qt::LeftButton, {}, CentreOf(3, 2));
    QSignalSpy changed(grid_, &TDrawGrid::SelectionChanged);
    QTest::mouseMove(grid_->viewport(), CentreOf(5, 3));
    QCOMPARE(grid_->Selection(), (TGridRect{2, 1, 3, 2}));
    QCOMPARE(changed.count(), 0);
}

void DrawGridTest::aClickPastTheLastColumnSelectsNothing() {
    Press(2, 1);
    QTest::mouseMove(grid_->viewport(), CentreOf(3, 2));
    QTest::mouseRelease(grid_->viewport(), Qt::LeftButton, {}, CentreOf(3, 2));
    QSignalSpy changed(grid_, &TDrawGrid::SelectionChanged);
    grid_->SetColCount(3);  // the selection reached column 3: it collapses, and says so
    const int afterCountChange = changed.count();
    QVERIFY(afterCountChange > 0);
    QTest::mouseClick(grid_->viewport(), Qt::LeftButton, {}, CentreOf(4, 0));
    QCOMPARE(changed.count(), afterCountChange);
    QCOMPARE(QPoint(grid_->Col(), grid_->Row()), QPoint(2, 1));
}

// One step of a mouse or keyboard gesture on the grid scrolled to its top-left.
struct GridStep {
    enum Kind { Press, DoubleClick, Move, Release, Key } kind;
    QPoint cell;  // for the mouse steps
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    Qt::Key key = Qt::Key_unknown;  // for Key
};
Q_DECLARE_METATYPE(std::vector<GridStep>)

void DrawGridTest::mouseGestures_data() {
    QTest::addColumn<std::vector<GridStep>>("steps");
    QTest::addColumn<TGridRect>("selection");
    QTest::addColumn<QPoint>("current");
    using S = GridStep;
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    const auto click = [](QPoint cell, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        return std::vector<S>{{S::Press, cell, modifiers}, {S::Release, cell, modifiers}};
    };
    const auto then = [](std::vector<S> first, const std::vector<S>& second) {
        first.insert(first.end(), second.begin(), second.end());
        return first;
    };
    const std::vector<S> shiftRightTwice{{S::Key, {}, shift, Qt::Key_Right},
                                         {S::Key, {}, shift, Qt::Key_Right}};

    QTest::newRow("shift-click spans from the current cell, which stays")
        << then(then(click({1, 1}), shiftRightTwice), click({3, 3}, shift)) << TGridRect{3, 1, 3, 3}
        << QPoint(3, 1);
    QTest::newRow("shift-click after a drag spans from the pressed cell")
        << then({{S::Press, {2, 1}}, {S::Move, {4, 3}}, {S::Release, {4, 3}}}, click({0, 0}, shift))
        << TGridRect{0, 0, 2, 1} << QPoint(2, 1);
    QTest::newRow("shift-drag spans from the current cell to the pointer")
        << then(click({2, 2}),
                {{S::Press, {4, 3}, shift}, {S::Move, {5, 1}, shift}, {S::Release, {5, 1}, shift}})
        << TGridRect{2, 1, 5, 2} << QPoint(2, 2);
    QTest::newRow("drag up and left keeps the pressed cell current")
        << std::vector<S>{{S::Press, {4, 3}}, {S::Move, {1, 1}}, {S::Release, {1, 1}}}
        << TGridRect{1, 1, 4, 3} << QPoint(4, 3);
    QTest::newRow("shift+arrow after a drag moves the pressed corner")
        << std::vector<S>{{S::Press, {1, 1}},
                          {S::Move, {3, 3}},
                          {S::Release, {3, 3}},
                          {S::Key, {}, shift, Qt::Key_Right}}
        << TGridRect{2, 1, 3, 3} << QPoint(2, 1);
    QTest::newRow("arrow after a drag moves on from the pressed cell")
        << std::vector<S>{{S::Press, {1, 1}},
                          {S::Move, {3, 3}},
                          {S::Release, {3, 3}},
                          {S::Key, {}, Qt::NoModifier, Qt::Key_Down}}
        << TGridRect{1, 2, 1, 2} << QPoint(1, 2);
    QTest::newRow("a double-click on the same cell is a press and drags")
        << then(click({4, 3}), {{S::DoubleClick, {4, 3}}, {S::Move, {2, 1}}, {S::Release, {2, 1}}})
        << TGridRect{2, 1, 4, 3} << QPoint(4, 3);
    QTest::newRow("a double-click press on another cell selects it")
        << then(click({1, 1}), {{S::DoubleClick, {3, 2}}, {S::Release, {3, 2}}})
        << TGridRect{3, 2, 3, 2} << QPoint(3, 2);
    QTest::newRow("a shift double-click spans from the current cell")
        << then(click({1, 1}), {{S::DoubleClick, {3, 2}, shift}, {S::Release, {3, 2}, shift}})
        << TGridRect{1, 1, 3, 2} << QPoint(1, 1);
}

void DrawGridTest::mouseGestures() {
    QFETCH(std::vector<GridStep>, steps);
    QFETCH(TGridRect, selection);
    QFETCH(QPoint, current);
    QWidget* view = grid_->viewport();
    for (const GridStep& step : steps) {
        const QPoint at = CentreOf(step.cell.x(), step.cell.y());
        switch (step.kind) {
            case GridStep::Press:
                QTest::mousePress(view, Qt::LeftButton, step.modifiers, at);
                break;
            case GridStep::DoubleClick:  // as a widget receives a second press in quick succession
                QTest::mouseDClick(view, Qt::LeftButton, step.modifiers, at);
                break;
            case GridStep::Move:
                QTest::mouseMove(view, at);
                break;
            case GridStep::Release:
                QTest::mouseRelease(view, Qt::LeftButton, step.modifiers, at);
                break;
            case GridStep::Key:
                QTest::keyClick(window_->windowHandle(), step.key, step.modifiers);
                break;
        }
    }
    QCOMPARE(grid_->Selection(), selection);
    QCOMPARE(QPoint(grid_->Col(), grid_->Row()), current);
    const QImage image = Screen();
    QCOMPARE(image.pixelColor(CentreOf(current.x(), current.y())),
             CellColour(current.x(), current.y(), true));
    QCOMPARE(invertedOnTopEdge(image, current.x(), current.y(), true), 16);  // the focus frame

    // A change of the column count collapses the selection onto the current cell.
    grid_->SetColCount(19);
    QCOMPARE(grid_->Selection(), (TGridRect{current.x(), current.y(), current.x(), current.y()}));
}

void DrawGridTest::mouseDragAutoScrolls_data() {
    QTest::addColumn<QPoint>("pointer");    // where the drag leaves the viewport
    QTest::addColumn<QPoint>("direction");  // the way the view scrolls
    const int width = kViewportSize.width();
    const int height = kViewportSize.height();
    QTest::newRow("below") << QPoint(50, height + 30) << QPoint(0, 1);
    QTest::newRow("above") << QPoint(50, -30) << QPoint(0, -1);
    QTest::newRow("left") << QPoint(-30, 50) << QPoint(-1, 0);
    QTest::newRow("right") << QPoint(width + 30, 50) << QPoint(1, 0);
}

void DrawGridTest::mouseDragAutoScrolls() {
    QFETCH(QPoint, pointer);
    QFETCH(QPoint, direction);
    const QPoint origin(7, 8);  // the view's top-left cell: room to scroll every way
    grid_->horizontalScrollBar()->setValue(origin.x());
    grid_->verticalScrollBar()->setValue(origin.y());
    const QPoint pressed = origin + QPoint(1, 1);
    Press(1, 1);
    QTest::mouseMove(grid_->viewport(), pointer);
    const auto scrolled = [&] { return QPoint(grid_->LeftCol(), grid_->TopRow()) - origin; };
    QTRY_VERIFY(QPoint::dotProduct(scrolled(), direction) >= 3);
    QVERIFY(grid_->AutoScrolling());
    QTest::mouseRelease(grid_->viewport(), Qt::LeftButton, {}, pointer);
    QVERIFY(!grid_->AutoScrolling());  // the release stopped it
    const QPoint view(grid_->LeftCol(), grid_->TopRow());
    const TGridRect selection = grid_->Selection();

    // Only the view's position along the direction changed.
    QCOMPARE(scrolled() - direction * QPoint::dotProduct(scrolled(), direction), QPoint(0, 0));
    // The pressed cell stays current; the dragged corner went along into view, beyond the
    // pressed cell in the direction of the drag.
    QCOMPARE(QPoint(grid_->Col(), grid_->Row()), pressed);
    const QPoint dragged(selection.Left == pressed.x() ? selection.Right : selection.Left,
                         selection.Top == pressed.y() ? selection.Bottom : selection.Top);
    QVERIFY(QPoint::dotProduct(dragged - pressed, direction) >= 3);
    QCOMPARE(dragged - direction * QPoint::dotProduct(dragged - pressed, direction), pressed);
    QCOMPARE(grid_->CellRect(dragged.x(), dragged.y()).size(), QSize(32, 32));

    DeliverRepaints();
    QCOMPARE(QPoint(grid_->LeftCol(), grid_->TopRow()), view);
    QCOMPARE(grid_->Selection(), selection);
}

void DrawGridTest::keyboard_data() {
    QTest::addColumn<TGridRect>("start");  // anchor = top-left, current = bottom-right
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<TGridRect>("selection");
    QTest::addColumn<QPoint>("current");
    const TGridRect at33{3, 3, 3, 3};
    const TGridRect block{3, 3, 5, 5};
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;

    QTest::newRow("right") << at33 << int(Qt::Key_Right) << none << TGridRect{4, 3, 4, 3}
                           << QPoint(4, 3);
    QTest::newRow("left") << at33 << int(Qt::Key_Left) << none << TGridRect{2, 3, 2, 3}
                          << QPoint(2, 3);
    QTest::newRow("up") << at33 << int(Qt::Key_Up) << none << TGridRect{3, 2, 3, 2} << QPoint(3, 2);
    QTest::newRow("down collapses a block")
        << block << int(Qt::Key_Down) << none << TGridRect{5, 6, 5, 6} << QPoint(5, 6);
    QTest::newRow("left at the first column") << TGridRect{0, 4, 0, 4} << int(Qt::Key_Left) << none
                                              << TGridRect{0, 4, 0, 4} << QPoint(0, 4);
    QTest::newRow("home") << at33 << int(Qt::Key_Home) << none << TGridRect{0, 3, 0, 3}
                          << QPoint(0, 3);
    QTest::newRow("end") << at33 << int(Qt::Key_End) << none << TGridRect{19, 3, 19, 3}
                         << QPoint(19, 3);
    QTest::newRow("ctrl+home") << block << int(Qt::Key_Home) << ctrl << TGridRect{0, 0, 0, 0}
                               << QPoint(0, 0);
    QTest::newRow("ctrl+end") << at33 << int(Qt::Key_End) << ctrl << TGridRect{19, 19, 19, 19}
                              << QPoint(19, 19);
    QTest::newRow("page down: 4 full rows")
        << at33 << int(Qt::Key_PageDown) << none << TGridRect{3, 7, 3, 7} << QPoint(3, 7);
    QTest::newRow("page up clamps")
        << at33 << int(Qt::Key_PageUp) << none << TGridRect{3, 0, 3, 0} << QPoint(3, 0);
    QTest::newRow("page down clamps") << TGridRect{3, 18, 3, 18} << int(Qt::Key_PageDown) << none
                                      << TGridRect{3, 19, 3, 19} << QPoint(3, 19);
    QTest::newRow("shift+right grows")
        << at33 << int(Qt::Key_Right) << shift << TGridRect{3, 3, 4, 3} << QPoint(4, 3);
    QTest::newRow("shift+left shrinks")
        << block << int(Qt::Key_Left) << shift << TGridRect{3, 3, 4, 5} << QPoint(4, 5);
    QTest::newRow("shift+up past the anchor")
        << at33 << int(Qt::Key_Up) << shift << TGridRect{3, 2, 3, 3} << QPoint(3, 2);
    QTest::newRow("shift+home") << block << int(Qt::Key_Home) << shift << TGridRect{0, 3, 3, 5}
                                << QPoint(0, 5);
    QTest::newRow("shift+page down")
        << block << int(Qt::Key_PageDown) << shift << TGridRect{3, 3, 5, 9} << QPoint(5, 9);
    QTest::newRow("shift+ctrl+end")
        << at33 << int(Qt::Key_End) << (shift | ctrl) << TGridRect{3, 3, 19, 19} << QPoint(19, 19);
    QTest::newRow("beyond the counts: clamp, then move")
        << TGridRect{25, 25, 30, 30} << int(Qt::Key_Up) << none << TGridRect{19, 18, 19, 18}
        << QPoint(19, 18);
    QTest::newRow("beyond the counts: shift clamps the anchor too")
        << TGridRect{25, 25, 30, 30} << int(Qt::Key_Left) << shift << TGridRect{18, 19, 19, 19}
        << QPoint(18, 19);
}

void DrawGridTest::keyboard() {
    QFETCH(TGridRect, start);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(TGridRect, selection);
    QFETCH(QPoint, current);
    grid_->SetSelection(start);

    QTest::keyClick(window_->windowHandle(), Qt::Key(key), modifiers);
    QCOMPARE(grid_->Selection(), selection);
    QCOMPARE(QPoint(grid_->Col(), grid_->Row()), current);
    // The view scrolled so that the current cell is wholly in view.
    QCOMPARE(grid_->CellRect(current.x(), current.y()).size(), QSize(32, 32));
    const QImage image = Screen();
    const QRect rect = grid_->CellRect(current.x(), current.y());
    QCOMPARE(image.pixelColor(rect.center()), CellColour(current.x(), current.y(), true));
}

void DrawGridTest::tabLeavesTheGrid() {
    QTest::keyClick(window_->windowHandle(), Qt::Key_Tab);
    QVERIFY(edit_->hasFocus());
    QTest::keyClick(window_->windowHandle(), Qt::Key_Backtab, Qt::ShiftModifier);
    QVERIFY(grid_->hasFocus());
    QCOMPARE(grid_->Selection(), (TGridRect{0, 0, 0, 0}));
}

void DrawGridTest::countChangeCollapsesSelection() {
    grid_->SetSelection(TGridRect{1, 1, 3, 3});

    grid_->SetColCount(20);  // the same count: nothing happens
    grid_->SetRowCount(20);
    QCOMPARE(grid_->Selection(), (TGridRect{1, 1, 3, 3}));

    grid_->SetColCount(10);  // current cell still inside
    QCOMPARE(grid_->Selection(), (TGridRect{3, 3, 3, 3}));

    grid_->SetSelection(TGridRect{0, 1, 8, 6});
    grid_->SetColCount(2);
    QCOMPARE(grid_->Selection(), (TGridRect{1, 6, 1, 6}));
    grid_->SetSelection(TGridRect{0, 1, 1, 6});
    grid_->SetRowCount(4);
    QCOMPARE(grid_->Selection(), (TGridRect{1, 3, 1, 3}));
    QCOMPARE(QPoint(grid_->Col(), grid_->Row()), QPoint(1, 3));
    QCOMPARE(Screen().pixelColor(CentreOf(0, 1)), CellColour(0, 1, false));

    // Scrolled to the end, a smaller count scrolls back as far as needed.
    grid_->SetColCount(40);
    grid_->horizontalScrollBar()->setValue(30);
    grid_->SetColCount(8);
    QCOMPARE(grid_->LeftCol(), 2);
}

void DrawGridTest::selectionBeyondCounts() {
    grid_->horizontalScrollBar()->setValue(14);
    grid_->verticalScrollBar()->setValue(16);
    grid_->SetSelection(TGridRect{17, 18, 30, 40});
    QCOMPARE(grid_->Selection(), (TGridRect{17, 18, 30, 40}));
    QCOMPARE(QPoint(grid_->Col(), grid_->Row()), QPoint(30, 40));
    QCOMPARE(grid_->LeftCol(), 14);  // no scrolling
    QCOMPARE(grid_->TopRow(), 16);

    grid_->Refresh();
    const QImage image = Screen(false);
    for (const DrawCall& call : calls_) {
        QVERIFY(call.col < 20 && call.row < 20);
    }
    QCOMPARE(image.pixelColor(CentreOf(3, 2)), CellColour(17, 18, true));
    QCOMPARE(image.pixelColor(CentreOf(5, 3)), CellColour(19, 19, true));
    QCOMPARE(image.pixelColor(CentreOf(2, 2)), CellColour(16, 18, false));
    const QColor face = grid_->palette().color(QPalette::Button);
    QCOMPARE(image.pixelColor(6 * 33 + 1, 10), face);
    QCOMPARE(image.pixelColor(10, 4 * 33 + 1), face);

    // Paint requests for the hidden part are harmless, and so is collapsing onto it.
    grid_->PaintCellsNow(TGridRect{30, 40, 30, 40});
    grid_->SetSelection(TGridRect{25, 25, 26, 26});
    QCOMPARE(Screen().pixelColor(CentreOf(3, 2)), CellColour(17, 18, false));
}

// --- Painting at once -------------------------------------------------------------------------

void DrawGridTest::paintCellsNowPaintsOneCellInItsOwnState() {
    // The current cell (0, 0) is selected; a pending repaint will show the move to (4, 1).
    grid_->SetSelection(TGridRect{4, 1, 4, 1});
    calls_.clear();

    grid_->PaintCellsNow(TGridRect{2, 2, 2, 2});
    QImage image = Screen(false);
    KeepTestPicture(image, QStringLiteral("paint-now"));
    QCOMPARE(LastCallFor(2, 2)->state, TGridDrawState());
    QCOMPARE(image.pixelColor(CentreOf(2, 2)), CellColour(2, 2, false));
    // The pending repaint that ran along drew the other cells with their own state.
    QCOMPARE(LastCallFor(0, 0)->state, TGridDrawState());
    QCOMPARE(LastCallFor(4, 1)->state, gdSelected | gdFocused);

    calls_.clear();
    grid_->PaintCellsNow(TGridRect{4, 1, 4, 1});
    QCOMPARE(int(calls_.size()), 1);
    QCOMPARE(calls_[0].state, gdSelected | gdFocused);
    QCOMPARE(Screen(false).pixelColor(CentreOf(4, 1)), CellColour(4, 1, true));

    // Out of view: nothing is drawn, now or later.
    calls_.clear();
    grid_->PaintCellsNow(TGridRect{12, 2, 12, 2});
    grid_->PaintCellsNow(TGridRect{2, 30, 2, 30});
    grid_->PaintCellsNow(TGridRect{-1, 0, -1, 0});
    Screen();
    QVERIFY(calls_.empty());
}

// A block across the selection's edge and past the view: the cells in view are painted before
// the call returns, each selected or not as the selection has it.
void DrawGridTest::paintCellsNowPaintsTheVisibleBlockEachInItsOwnState() {
    grid_->SetSelection(TGridRect{5, 3, 8, 9});
    Screen();
    calls_.clear();

    grid_->PaintCellsNow(TGridRect{4, 2, 30, 30});
    // Columns 4 to 6 and rows 2 to 4 are in view.
    QCOMPARE(int(calls_.size()), 3 * 3);
    for (const DrawCall& call : calls_) {
        QVERIFY(call.col >= 4 && call.col <= 6 && call.row >= 2 && call.row <= 4);
        const bool selected = call.col >= 5 && call.row >= 3;
        QCOMPARE(call.state.testFlag(gdSelected), selected);
    }
    const QImage image = Screen(false);
    QCOMPARE(image.pixelColor(CentreOf(4, 2)), CellColour(4, 2, false));
    QCOMPARE(image.pixelColor(CentreOf(5, 3)), CellColour(5, 3, true));
    QCOMPARE(image.pixelColor(CentreOf(5, 4)), CellColour(5, 4, true));
    QCOMPARE(image.pixelColor(CentreOf(4, 3)), CellColour(4, 3, false));

    calls_.clear();
    grid_->PaintCellsNow(TGridRect{8, 0, 9, 9});
    QVERIFY(calls_.empty());
}

void DrawGridTest::refreshRepaintsBeforeReturning() {
    grid_->Refresh();
    QCOMPARE(int(calls_.size()), 7 * 5);
    QCOMPARE(LastCallFor(6, 4)->state, TGridDrawState());
    QCOMPARE(LastCallFor(0, 0)->state, gdSelected | gdFocused);
}

void DrawGridTest::keyReleasedSkipsAutoRepeat() {
    QSignalSpy released(grid_, &TDrawGrid::KeyReleased);
    QKeyEvent repeatedRelease(QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(grid_, &repeatedRelease);
    QCOMPARE(released.count(), 0);

    QTest::keyRelease(window_->windowHandle(), Qt::Key_Delete);
    QTest::keyRelease(window_->windowHandle(), Qt::Key_Delete, Qt::ShiftModifier);
    QList<QPair<int, Qt::KeyboardModifiers>> deleteReleases;
    for (const QList<QVariant>& arguments : released) {
        if (arguments[0].toInt() == Qt::Key_Delete) {
            deleteReleases.append({Qt::Key_Delete, arguments[1].value<Qt::KeyboardModifiers>()});
        }
    }
    const QList<QPair<int, Qt::KeyboardModifiers>> expected{{Qt::Key_Delete, Qt::NoModifier},
                                                            {Qt::Key_Delete, Qt::ShiftModifier}};
    QCOMPARE(deleteReleases, expected);
}

// --- Zoom and getting around ------------------------------------------------------------------

void DrawGridTest::zoomedGeometryAndHitTesting_data() {
    QTest::addColumn<int>("size");
    QTest::newRow("25 %") << 8;
    QTest::newRow("75 %") << 24;
    QTest::newRow("200 %") << 64;
}

// Cells, lines, clicks, paging and the scroll range all go by the zoomed pitch; lines stay 1 px.
void DrawGridTest::zoomedGeometryAndHitTesting() {
    QFETCH(int, size);
    const int pitch = size + 1;
    grid_->SetCellSize(size, QPoint(0, 0));
    QCOMPARE(grid_->CellSize(), size);
    QCOMPARE(grid_->ZoomPercent(), size * 100 / 32);
    QCOMPARE(grid_->CellRect(1, 1), QRect(pitch, pitch, size, size));
    const int fullCols = (kViewportSize.width() + 1) / pitch;
    QCOMPARE(grid_->horizontalScrollBar()->maximum(), std::max(0, 20 - fullCols));

    QTest::mousePress(grid_->viewport(), Qt::LeftButton, {}, QPoint(pitch + size - 1, pitch));
    QCOMPARE(QPoint(grid_->Col(), grid_->Row()), QPoint(1, 1));
    const QPoint linePixel(2 * pitch + size, pitch + 1);  // belongs to the cell before it
    QTest::mouseMove(grid_->viewport(), linePixel);
    QTest::mouseRelease(grid_->viewport(), Qt::LeftButton, {}, linePixel);
    QCOMPARE(grid_->Selection(), (TGridRect{1, 1, 2, 1}));

    const QImage image = Screen();
    const QRect cell = grid_->CellRect(0, 0);
    QCOMPARE(image.pixelColor(cell.center()), CellColour(0, 0, false));
    QCOMPARE(image.pixelColor(size, 1), kSilver);
    QCOMPARE(image.pixelColor(size + 1, 1), CellColour(1, 0, false));

    // Scrolling moves the pixels by whole zoomed cells.
    if (grid_->horizontalScrollBar()->maximum() > 0) {
        grid_->horizontalScrollBar()->setValue(1);
        const QRect moved = grid_->CellRect(3, 0);
        QCOMPARE(Screen().pixelColor(moved.center()), CellColour(3, 0, false));
        QCOMPARE(moved.topLeft(), QPoint(2 * pitch, 0));
        grid_->horizontalScrollBar()->setValue(0);
    }

    QTest::keyClick(window_->windowHandle(), Qt::Key_PageDown);
    // (Where the whole grid fits, the scroll bars are gone and the viewport is higher.)
    const int page = std::max(1, (grid_->viewport()->height() + 1) / pitch);
    QCOMPARE(grid_->Row(), std::min(19, 1 + page));
    QCOMPARE(grid_->CellRect(grid_->Col(), grid_->Row()).size(), QSize(size, size));
}

void DrawGridTest::cellsComeFromTheCellImages_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("cutCol");  // the column the view's right edge cuts
    QTest::newRow("50 %") << 16 << 11;
    QTest::newRow("100 %") << 32 << 6;
    QTest::newRow("200 %") << 64 << 3;
}

// With cell images the cells are copied from them at every zoom step, not drawn one by one, and
// show the same pixels the draw-cell handler paints: the selection, the lines, and the focus
// frame, here on the current cell that the view's edge cuts.
void DrawGridTest::cellsComeFromTheCellImages() {
    QFETCH(int, size);
    QFETCH(int, cutCol);
    std::vector<QImage> images;
    int asked = 0;
    const TDrawGrid::TCellImageHandler handler = [&](int col, int row,
                                                     TGridDrawState state) -> const QImage& {
        ++asked;
        QImage image(size, size, QImage::Format_RGB32);
        image.fill(CellColour(col, row, state.testFlag(gdSelected)));
        images.push_back(image);
        return images.back();
    };
    grid_->SetOnCellImage(handler);
    images.reserve(10000);  // the handler hands out references into it
    grid_->SetSelection(TGridRect{1, 1, cutCol, 2});
    grid_->SetCellSize(size, QPoint(0, 0));
    const int pitch = size + 1;
    QVERIFY(grid_->CellRect(cutCol, 2).width() < size);
    calls_.clear();
    grid_->Refresh();
    QVERIFY(calls_.empty());
    const int across = (kViewportSize.width() + size) / pitch;
    const int down = (kViewportSize.height() + size) / pitch;
    QCOMPARE(asked, across * down);
    const QImage copied = Screen(false);
    QCOMPARE(grid_->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32),
             copied.convertToFormat(QImage::Format_RGB32));
    KeepTestPicture(copied, QStringLiteral("copied-%1px").arg(size));

    grid_->SetOnCellImage(nullptr);
    grid_->Refresh();
    QCOMPARE(int(calls_.size()), across * down);
    QCOMPARE(Screen(false), copied);

    // Repaints of a few cells (a new selection, the focus frame moving) copy just those cells.
    grid_->SetOnCellImage(handler);
    grid_->SetSelection(TGridRect{2, 3, 4, 4});
    const QImage partlyCopied = Screen();
    grid_->SetOnCellImage(nullptr);
    grid_->Refresh();
    QCOMPARE(Screen(false), partlyCopied);
}

void DrawGridTest::scatteredCellsRepaintAsTheWholeViewWould_data() {
    QTest::addColumn<int>("step");
    for (int step = 0; step < static_cast<int>(TDrawGrid::ZoomSteps.size()); ++step) {
        const auto [size, perPixel] = TDrawGrid::ZoomSteps[static_cast<std::size_t>(step)];
        QTest::newRow(qPrintable(QStringLiteral("%1 px, %2 a pixel").arg(size).arg(perPixel)))
            << step;
    }
}

// Many single cells repainted at once (a single-instance tile's emptied copies) show, at every
// zoom step, what a repaint of the whole view shows: their new pictures in their own states,
// the selection's outline and the focus frame over them, cells next to each other, cut by the
// view's edge or out of view among them; a cell that changed unlisted keeps its old picture.
void DrawGridTest::scatteredCellsRepaintAsTheWholeViewWould() {
    QFETCH(int, step);
    std::vector<int> versions(90 * 70, 0);
    std::vector<QImage> images;
    images.reserve(200000);  // the handler hands out references into it
    grid_->SetOnCellImage([&](int col, int row, TGridDrawState state) -> const QImage& {
        QImage image(grid_->CellSize(), grid_->CellSize(), QImage::Format_RGB32);
        const int version = versions[static_cast<std::size_t>(col * 70 + row)];
        image.fill(
            QColor(state.testFlag(gdSelected) ? 255 : 0, col, (row * 3 + version * 50) % 256));
        images.push_back(image);
        return images.back();
    });
    grid_->SetColCount(90);
    grid_->SetRowCount(70);
    grid_->SetSelection(TGridRect{1, 1, 4, 3});  // current cell (4, 3)
    grid_->SetZoomStep(step, QPoint(0, 0));
    grid_->setFocus();
    grid_->Refresh();
    const int lastCol = grid_->LeftCol() + grid_->VisibleColCount() - 1;
    const int lastRow = grid_->TopRow() + grid_->VisibleRowCount() - 1;
    std::vector<lodeforge::TCellPos> cells{{0, 5},           {1, 5},       {2, 1},
                                           {3, 2},           {3, 3},       {4, 3},
                                           {lastCol, 0},     {lastCol, 1}, {lastCol, lastRow},
                                           {lastCol + 1, 2}, {89, 69}};
    std::sort(cells.begin(), cells.end(), [](const auto& a, const auto& b) {
        return a.Column != b.Column ? a.Column < b.Column : a.Row < b.Row;
    });
    cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
    const std::vector<TGridRect> blocks{{0, 8, 1, 9}, {3, 3, 3, 3}};
    const auto change = [&](int col, int row) {
        if (col < 90 && row < 70) {
            ++versions[static_cast<std::size_t>(col * 70 + row)];
        }
    };
    for (const auto& cell : cells) {
        change(cell.Column, cell.Row);
    }
    change(0, 8);
    change(1, 9);
    change(12, 12);  // unlisted, apart from every listed cell at every step
    grid_->PaintCellsNow(cells, blocks);
    const QImage repainted = Screen(false);
    KeepTestPicture(repainted, QStringLiteral("scattered-%1").arg(step));
    --versions[12 * 70 + 12];
    grid_->Refresh();
    QCOMPARE(repainted, Screen(false));
}

void DrawGridTest::smallStepsPaintAveragesWithoutLines_data() {
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("perPixel");
    for (int step = 0; step < 5; ++step) {
        const auto [size, perPixel] = TDrawGrid::ZoomSteps[static_cast<std::size_t>(step)];
        QTest::newRow(qPrintable(QStringLiteral("%1 px, %2 a pixel").arg(size).arg(perPixel)))
            << step << size << perPixel;
    }
}

// Below 25 % the cells touch: each pixel is a cell image's pixel, or the rounded average of the
// 1 x 1 images of the cells it covers, each in its state; the selection has an outline one
// pixel out, and the area past the last cell shows the widget's colour.
void DrawGridTest::smallStepsPaintAveragesWithoutLines() {
    QFETCH(int, step);
    QFETCH(int, size);
    QFETCH(int, perPixel);
    std::vector<QImage> images;
    images.reserve(100000);
    grid_->SetOnCellImage([&](int col, int row, TGridDrawState state) -> const QImage& {
        QImage image(grid_->CellSize(), grid_->CellSize(), QImage::Format_RGB32);
        image.fill(CellColour(col, row, state.testFlag(gdSelected)));
        images.push_back(image);
        return images.back();
    });
    grid_->SetColCount(90);
    grid_->SetRowCount(70);
    grid_->SetSelection(TGridRect{5, 6, 8, 9});
    grid_->SetZoomStep(step, QPoint(0, 0));
    QCOMPARE(grid_->ZoomStepIndex(), step);
    QCOMPARE(grid_->LineWidth(), 0);
    QCOMPARE(grid_->ZoomPercentage(), size * 100.0 / 32 / perPixel);
    edit_->setFocus();
    const QImage image = Screen();
    const QRgb outline = TDrawGrid::SelectionOutlineColour().rgb();
    const QRect selected = grid_->CellRect(5, 6) | grid_->CellRect(8, 9);
    const int endX = (90 + perPixel - 1) / perPixel * size;
    const int endY = (70 + perPixel - 1) / perPixel * size;
    for (int y = 0; y < std::min(endY, kViewportSize.height()); ++y) {
        for (int x = 0; x < std::min(endX, kViewportSize.width()); ++x) {
            int green = 0;
            int blue = 0;
            int red = 0;
            int count = 0;
            for (int row = y / size * perPixel; row < std::min(70, (y / size + 1) * perPixel);
                 ++row) {
                for (int col = x / size * perPixel; col < std::min(90, (x / size + 1) * perPixel);
                     ++col) {
                    const QColor colour =
                        CellColour(col, row, col >= 5 && col <= 8 && row >= 6 && row <= 9);
                    red += colour.red();
                    green += colour.green();
                    blue += colour.blue();
                    ++count;
                }
            }
            const QRgb expected = qRgb((red + count / 2) / count, (green + count / 2) / count,
                                       (blue + count / 2) / count);
            const bool onRing =
                selected.adjusted(-1, -1, 1, 1).contains(x, y) && !selected.contains(x, y);
            QVERIFY2(image.pixel(x, y) == (onRing ? outline : expected),
                     qPrintable(QStringLiteral("pixel (%1,%2)").arg(x).arg(y)));
        }
    }
    if (endX < kViewportSize.width()) {
        QCOMPARE(image.pixelColor(endX, 0), grid_->palette().color(QPalette::Button));
    }
    // Hit-testing: a pixel addresses the top-left cell it covers.
    QTest::mouseClick(grid_->viewport(), Qt::LeftButton, {}, QPoint(3 * size + size - 1, 2 * size));
    QCOMPARE(QPoint(grid_->Col(), grid_->Row()), QPoint(3 * perPixel, 2 * perPixel));
    // A pixel in the old and the new selection is repainted when its share of them changes.
    edit_->setFocus();
    grid_->SetSelection(TGridRect{0, 0, 1, 0});
    Screen();
    grid_->SetSelection(TGridRect{0, 0, 0, 0});
    const int cellsOfPixel = perPixel * perPixel;
    QCOMPARE(qRed(Screen().pixel(0, 0)), (255 + cellsOfPixel / 2) / cellsOfPixel);
}

// At a pixel a cell and below the grid keeps the level's colours: PaintCellsNow brings the
// cells it names up to date, also those out of view, Refresh all of them.
void DrawGridTest::keptColoursFollowPaintCellsNow() {
    QRgb shift = 0;
    std::vector<QImage> images;
    images.reserve(100000);
    grid_->SetOnCellImage([&](int col, int row, TGridDrawState state) -> const QImage& {
        QImage image(1, 1, QImage::Format_RGB32);
        image.fill(QColor::fromRgb(CellColour(col, row, state.testFlag(gdSelected)).rgb() + shift));
        images.push_back(image);
        return images.back();
    });
    grid_->SetColCount(400);
    grid_->SetRowCount(300);
    grid_->SetZoomStep(2, QPoint(0, 0));  // a pixel a cell
    edit_->setFocus();
    QCOMPARE(Screen().pixelColor(50, 40), CellColour(50, 40, false));
    const std::size_t asked = images.size();
    shift = 1;  // the cells change
    grid_->PaintCellsNow(TGridRect{50, 40, 51, 40});
    grid_->PaintCellsNow(TGridRect{350, 250, 350, 250});  // out of view
    QCOMPARE(images.size(), asked + 3);
    QCOMPARE(Screen().pixel(51, 40), CellColour(51, 40, false).rgb() + 1);
    QCOMPARE(Screen().pixel(52, 40), CellColour(52, 40, false).rgb());
    grid_->horizontalScrollBar()->setValue(300);
    grid_->verticalScrollBar()->setValue(200);
    const QPoint at = grid_->CellRect(350, 250).topLeft();
    QCOMPARE(Screen().pixel(at), CellColour(350, 250, false).rgb() + 1);
    QCOMPARE(Screen().pixel(at + QPoint(1, 0)), CellColour(351, 250, false).rgb());
    grid_->Refresh();
    QCOMPARE(Screen().pixel(at + QPoint(1, 0)), CellColour(351, 250, false).rgb() + 1);
}

// A notch moves the view 99 pixels at every step: at 4 cells a pixel, 396 rows.
void DrawGridTest::wheelCrossesMoreCellsZoomedOut() {
    grid_->SetColCount(2000);
    grid_->SetRowCount(2000);
    grid_->SetZoomStep(0, QPoint(0, 0));
    QCOMPARE(grid_->CellsPerPixel(), 4);
    const QPoint pointer(20, 20);
    QWheelEvent down(pointer, grid_->viewport()->mapToGlobal(pointer), QPoint(), QPoint(0, -120),
                     Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid_->viewport(), &down);
    QCOMPARE(grid_->TopRow(), 396);
    QWheelEvent sideways(pointer, grid_->viewport()->mapToGlobal(pointer), QPoint(), QPoint(0, -60),
                         Qt::NoButton, Qt::ShiftModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid_->viewport(), &sideways);
    QCOMPARE(grid_->LeftCol(), 49 * 4);  // half a notch: 49.5 px, the half kept
    QApplication::sendEvent(grid_->viewport(), &sideways);
    QCOMPARE(grid_->LeftCol(), 99 * 4);
}

void DrawGridTest::fitLevelCentreOnAndScrollByCells() {
    grid_->SetColCount(300);
    grid_->SetRowCount(40);
    grid_->horizontalScrollBar()->setValue(50);
    grid_->FitLevel();
    // 300 columns need 2 cells a pixel in 200 + 16 pixels (the scroll bars go).
    QCOMPARE(grid_->CellsPerPixel(), 2);
    QCOMPARE(QPoint(grid_->LeftCol(), grid_->TopRow()), QPoint(0, 0));
    QCOMPARE(grid_->CellsInView(), (TGridRect{0, 0, 299, 39}));
    grid_->SetZoomStep(8, QPoint(0, 0));  // 100 %
    grid_->CentreOn(QPoint(100, 20));
    const TGridRect inView = grid_->CellsInView();
    QVERIFY(inView.Left <= 100 && inView.Right >= 100);
    QVERIFY(std::abs((inView.Left + inView.Right) / 2 - 100) <= 1);

    // ScrollByCells: whole scroll steps, at least one where not 0, within the scroll range;
    // the current cell stays.
    grid_->SetColCount(3000);
    // From the top row, which the zoom keeps at the top: all 40 rows stay in the level's range.
    grid_->verticalScrollBar()->setValue(0);
    grid_->SetZoomStep(0, QPoint(0, 0));  // 4 cells a pixel
    grid_->horizontalScrollBar()->setValue(10);
    grid_->ScrollByCells(1, 0);
    QCOMPARE(grid_->LeftCol(), 44);
    grid_->ScrollByCells(-5, 0);
    QCOMPARE(grid_->LeftCol(), 36);
    grid_->ScrollByCells(-100000, 0);
    QCOMPARE(grid_->LeftCol(), 0);
    grid_->ScrollByCells(100000, 100000);
    QCOMPARE(grid_->CellsInView().Right, 2999);
    QCOMPARE(grid_->TopRow(), 0);  // all 40 rows in view
    QCOMPARE(QPoint(grid_->Col(), grid_->Row()), QPoint(0, 0));
}

void DrawGridTest::wheel_data() {
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("notches");  // positive: away from the user
    QTest::addColumn<QPoint>("view");  // first column and row in view afterwards
    QTest::addColumn<int>("cellSize");
    QTest::newRow("plain: 3 rows a notch") << Qt::KeyboardModifiers() << -1 << QPoint(5, 8) << 32;
    QTest::newRow("shift: 3 columns a notch")
        << Qt::KeyboardModifiers(Qt::ShiftModifier) << -1 << QPoint(8, 5) << 32;
    QTest::newRow("shift back") << Qt::KeyboardModifiers(Qt::ShiftModifier) << 1 << QPoint(2, 5)
                                << 32;
    QTest::newRow("ctrl: zoom in around the pointer")
        << Qt::KeyboardModifiers(Qt::ControlModifier) << 1 << QPoint(6, 6) << 40;
    QTest::newRow("ctrl: zoom out stops at 4 cells a pixel")
        << Qt::KeyboardModifiers(Qt::ControlModifier) << -12 << QPoint(0, 0) << 1;
}

void DrawGridTest::wheel() {
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, notches);
    QFETCH(QPoint, view);
    QFETCH(int, cellSize);
    grid_->horizontalScrollBar()->setValue(5);
    grid_->verticalScrollBar()->setValue(5);
    const QPoint pointer = CentreOf(3, 3);  // cell (8, 8)
    QWheelEvent event(pointer, grid_->viewport()->mapToGlobal(pointer), QPoint(),
                      QPoint(0, notches * 120), Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid_->viewport(), &event);
    QCOMPARE(QPoint(grid_->LeftCol(), grid_->TopRow()), view);
    QCOMPARE(grid_->CellSize(), cellSize);
    if (modifiers & Qt::ControlModifier && cellSize > 8) {
        QVERIFY(grid_->CellRect(8, 8).contains(pointer));
    }
}

void DrawGridTest::everyZoomStepKeepsTheCellUnderThePointer_data() {
    QTest::addColumn<QPoint>("cell");
    QTest::newRow("far down a tall level") << QPoint(178, 930);
    QTest::newRow("by the top-left corner") << QPoint(3, 2);
    QTest::newRow("by the bottom-right corner") << QPoint(998, 997);
}

// From Fit Level, notch by notch up to the largest step and back down to the smallest, the cell
// under the pointer stays under it (below a pixel a cell: the pixel's top-left cell, the one the
// pointer reports), also where that takes the view before the level's first cell or past its
// last. Scrolling back gives the room up.
void DrawGridTest::everyZoomStepKeepsTheCellUnderThePointer() {
    QFETCH(QPoint, cell);
    window_->resize(700, 700);
    grid_->resize(620, 440);  // the whole level at 4 cells a pixel, not at 2
    grid_->SetColCount(1000);
    grid_->SetRowCount(1000);
    grid_->FitLevel();
    QCOMPARE(grid_->CellsPerPixel(), 4);
    // The pointer stays where it is on the screen: over the cell, in the grid's own area.
    const QPoint inGrid =
        grid_->viewport()->mapTo(grid_, grid_->CellRect(cell.x(), cell.y()).center());
    QSignalSpy pointerCells(grid_, &TDrawGrid::PointerCellChanged);
    const QPointF moved(grid_->viewport()->mapFrom(grid_, inGrid));
    QMouseEvent move(QEvent::MouseMove, moved, grid_->viewport()->mapToGlobal(moved), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(grid_->viewport(), &move);
    QVERIFY(!pointerCells.isEmpty());
    // At 4 cells a pixel the pointer is over its pixel's top-left cell.
    const QPoint start(pointerCells.constLast()[0].toInt(), pointerCells.constLast()[1].toInt());
    QCOMPARE(start, QPoint(cell.x() / 4 * 4, cell.y() / 4 * 4));
    const auto reported = [&] {
        return QPoint(pointerCells.constLast()[0].toInt(), pointerCells.constLast()[1].toInt());
    };
    const auto notch = [&](int direction) {
        const QPoint pointer = grid_->viewport()->mapFrom(grid_, inGrid);
        QWheelEvent event(pointer, grid_->viewport()->mapToGlobal(pointer), QPoint(),
                          QPoint(0, direction * 120), Qt::NoButton, Qt::ControlModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(grid_->viewport(), &event);
        const int perPixel = grid_->CellsPerPixel();
        const QPoint under = grid_->viewport()->mapFrom(grid_, inGrid);
        QVERIFY(grid_->viewport()->rect().contains(under));
        const QPoint shown(start.x() / perPixel * perPixel, start.y() / perPixel * perPixel);
        QCOMPARE(QPoint(grid_->LeftCol() + under.x() / grid_->Pitch() * perPixel,
                        grid_->TopRow() + under.y() / grid_->Pitch() * perPixel),
                 shown);
        QCOMPARE(reported(), shown);
        if (grid_->CellSize() >= 8) {
            // The cell with the line right and below it.
            QVERIFY(grid_->CellRect(start.x(), start.y()).adjusted(0, 0, 1, 1).contains(under));
        }
    };
    const int steps = static_cast<int>(TDrawGrid::ZoomSteps.size());
    for (int step = grid_->ZoomStepIndex(); step < steps - 1; ++step) {
        notch(1);
        QCOMPARE(grid_->ZoomStepIndex(), step + 1);
    }
    for (int step = steps - 1; step > 0; --step) {
        notch(-1);
        QCOMPARE(grid_->ZoomStepIndex(), step - 1);
    }
    KeepTestPicture(grid_->grab().toImage(),
                    QStringLiteral("zoomed out around %1, %2").arg(cell.x()).arg(cell.y()));
    // The room before or past the level goes once the view is scrolled back into it.
    grid_->SetZoomStep(8, grid_->viewport()->mapFrom(grid_, inGrid));
    grid_->horizontalScrollBar()->setValue(0);
    grid_->verticalScrollBar()->setValue(0);
    QCOMPARE(grid_->Lead(), QPoint(0, 0));
    QCOMPARE(grid_->viewport()->pos(), QPoint(0, 0));
    QCOMPARE(grid_->horizontalScrollBar()->minimum(), 0);
    QCOMPARE(grid_->verticalScrollBar()->minimum(), 0);
    QCOMPARE(grid_->verticalScrollBar()->maximum(), 1000 - (grid_->viewport()->height() + 1) / 33);
}

// The middle button drags the level along with the pointer, in whole cells, and leaves the
// selection alone.
void DrawGridTest::middleButtonPans() {
    QSignalSpy pointerCells(grid_, &TDrawGrid::PointerCellChanged);
    grid_->horizontalScrollBar()->setValue(10);
    grid_->verticalScrollBar()->setValue(10);
    QTest::mousePress(grid_->viewport(), Qt::MiddleButton, {}, QPoint(150, 100));
    const QPoint to(150 - 3 * 33 - 5, 100 - 2 * 33 - 5);  // (46, 29): left 3 cells, up 2
    QMouseEvent move(QEvent::MouseMove, QPointF(to), grid_->viewport()->mapToGlobal(QPointF(to)),
                     Qt::NoButton, Qt::MiddleButton, Qt::NoModifier);
    QApplication::sendEvent(grid_->viewport(), &move);
    QCOMPARE(QPoint(grid_->LeftCol(), grid_->TopRow()), QPoint(13, 12));
    // The cell under the pointer is reported as the level moves under it.
    const QList<QVariant> last = pointerCells.constLast();
    QCOMPARE(QPoint(last[0].toInt(), last[1].toInt()), QPoint(13 + 1, 12));
    QTest::mouseRelease(grid_->viewport(), Qt::MiddleButton, {}, to);
    QCOMPARE(grid_->Selection(), (TGridRect{0, 0, 0, 0}));
    QTest::mouseMove(grid_->viewport(), QPoint(20, 20));  // no longer panning
    QCOMPARE(QPoint(grid_->LeftCol(), grid_->TopRow()), QPoint(13, 12));
}

void DrawGridTest::autoScrollSpeedsUpWithTheDistance_data() {
    QTest::addColumn<int>("distance");  // pixels below the viewport's last row
    QTest::addColumn<int>("rows");      // the first tick moves the dragged corner this far
    QTest::newRow("at the edge") << 1 << 1;
    QTest::newRow("30 px") << 30 << 3;
    QTest::newRow("150 px") << 150 << 46;
    QTest::newRow("300 px") << 300 << 169;
}

// A drag past the edge moves further each tick the further the pointer is: crossing 1000 rows
// takes seconds, not a minute.
void DrawGridTest::autoScrollSpeedsUpWithTheDistance() {
    QFETCH(int, distance);
    QFETCH(int, rows);
    grid_->SetRowCount(1000);
    Press(1, 1);
    const QPoint pointer(50, kViewportSize.height() - 1 + distance);
    QTest::mouseMove(grid_->viewport(), pointer);
    const int edgeRow = (kViewportSize.height() - 1) / 33;
    QCOMPARE(grid_->Selection().Bottom, edgeRow);
    // The first tick's selection is taken as it is made: on a busy machine several ticks may
    // pass before a poll would look.
    std::optional<int> firstTickBottom;
    const QMetaObject::Connection watch = connect(grid_, &TDrawGrid::SelectionChanged, this, [&] {
        if (!firstTickBottom && grid_->Selection().Bottom != edgeRow) {
            firstTickBottom = grid_->Selection().Bottom;
        }
    });
    QTRY_VERIFY(firstTickBottom.has_value());
    disconnect(watch);
    QCOMPARE(*firstTickBottom, edgeRow + rows);
    QTest::mouseRelease(grid_->viewport(), Qt::LeftButton, {}, pointer);
}

// --- Gestures -----------------------------------------------------------------------------------

namespace {

// What a grid's gestures reported, in order, as text: "begun 1,1", "crossed 2,1 3,2", "ended",
// "rectangle 1,1-3,2", "click 2,3", "right 4,1".
struct GestureLog {
    QStringList lines;
    explicit GestureLog(TDrawGrid* grid) {
        const auto cell = [](int col, int row) {
            return QStringLiteral("%1,%2").arg(col).arg(row);
        };
        QObject::connect(grid, &TDrawGrid::StrokeBegun,
                         [this, cell](int col, int row) { lines << "begun " + cell(col, row); });
        QObject::connect(grid, &TDrawGrid::StrokeCrossed,
                         [this, cell](const std::vector<QPoint>& cells) {
                             QString line = QStringLiteral("crossed");
                             for (const QPoint& c : cells) {
                                 line += " " + cell(c.x(), c.y());
                             }
                             lines << line;
                         });
        QObject::connect(grid, &TDrawGrid::StrokeEnded, [this] { lines << "ended"; });
        QObject::connect(grid, &TDrawGrid::RectangleDragged, [this, cell](const TGridRect& r) {
            lines << "rectangle " + cell(r.Left, r.Top) + "-" + cell(r.Right, r.Bottom);
        });
        QObject::connect(grid, &TDrawGrid::CellClicked,
                         [this, cell](int col, int row) { lines << "click " + cell(col, row); });
        QObject::connect(grid, &TDrawGrid::CellRightClicked,
                         [this, cell](int col, int row) { lines << "right " + cell(col, row); });
    }
};

}  // namespace

void DrawGridTest::aStrokeReportsEveryCellThePointerCrosses() {
    GestureLog log(grid_);
    grid_->SetGesture(lodeforge::TGridGesture::Stroke);
    QWidget* view = grid_->viewport();
    QTest::mousePress(view, Qt::LeftButton, {}, CentreOf(1, 1));
    QTest::mouseMove(view, CentreOf(5, 3));                 // one fast move across five columns
    QTest::mouseMove(view, CentreOf(5, 3) + QPoint(3, 3));  // the same cell: nothing new
    QTest::mouseMove(view, CentreOf(5, 1));
    QTest::mouseRelease(view, Qt::LeftButton, {}, CentreOf(5, 1));
    QCOMPARE(log.lines,
             (QStringList{"begun 1,1", "crossed 2,2 3,2 4,3 5,3", "crossed 5,2 5,1", "ended"}));
    // The selection is not the stroke's.
    QCOMPARE(grid_->Selection(), (TGridRect{0, 0, 0, 0}));
    // Past the edge the view scrolls and the stroke goes on through the cells it reaches.
    log.lines.clear();
    QTest::mousePress(view, Qt::LeftButton, {}, CentreOf(2, 2));
    QTest::mouseMove(view, QPoint(CentreOf(2, 2).x(), view->height() + 30));
    QTRY_VERIFY(grid_->TopRow() > 3);
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(CentreOf(2, 2).x(), view->height() + 30));
    QVERIFY(!grid_->AutoScrolling());
    QStringList rows;
    for (const QString& line : log.lines.mid(1, log.lines.size() - 2)) {
        rows += line.mid(QStringLiteral("crossed ").size()).split(' ');
    }
    QCOMPARE(log.lines.first(), QStringLiteral("begun 2,2"));
    QCOMPARE(log.lines.last(), QStringLiteral("ended"));
    for (int i = 0; i < rows.size(); ++i) {
        QCOMPARE(rows[i], QStringLiteral("2,%1").arg(3 + i));  // no row left out
    }
}

void DrawGridTest::aRectangleIsOutlinedWhileDraggedAndReportedOnRelease() {
    GestureLog log(grid_);
    grid_->SetGesture(lodeforge::TGridGesture::Rectangle);
    QWidget* view = grid_->viewport();
    QTest::mousePress(view, Qt::LeftButton, {}, CentreOf(3, 2));
    QTest::mouseMove(view, CentreOf(1, 1));
    QCOMPARE(grid_->DraggedRectangle(), (TGridRect{1, 1, 3, 2}));
    QImage shown = Screen();
    KeepTestPicture(shown, QStringLiteral("rectangle-outline"));
    const QPoint topLeft(TDrawGrid::DefaultPitch, TDrawGrid::DefaultPitch);
    QCOMPARE(shown.pixelColor(topLeft + QPoint(10, 0)), QColor(Qt::black));
    QCOMPARE(shown.pixelColor(topLeft + QPoint(10, 2)), QColor(Qt::white));
    QCOMPARE(shown.pixelColor(topLeft + QPoint(10, 4)), QColor(Qt::black));
    QCOMPARE(shown.pixelColor(topLeft + QPoint(10, 6)), CellColour(1, 1, false));
    QVERIFY(log.lines.isEmpty());
    QTest::mouseRelease(view, Qt::LeftButton, {}, CentreOf(1, 1));
    QCOMPARE(log.lines, QStringList{"rectangle 1,1-3,2"});
    QCOMPARE(grid_->DraggedRectangle(), std::nullopt);
    shown = Screen();
    QCOMPARE(shown.pixelColor(topLeft + QPoint(10, 0)), CellColour(1, 1, false));
    QCOMPARE(grid_->Selection(), (TGridRect{0, 0, 0, 0}));
    // Dragged past the right edge, the view scrolls and the rectangle grows with it.
    log.lines.clear();
    QTest::mousePress(view, Qt::LeftButton, {}, CentreOf(1, 1));
    QTest::mouseMove(view, QPoint(view->width() + 30, CentreOf(1, 1).y()));
    QTRY_VERIFY(grid_->LeftCol() > 3);
    const TGridRect reached = *grid_->DraggedRectangle();
    QCOMPARE(reached.Left, 1);
    QVERIFY(reached.Right >= grid_->LeftCol() + 5);
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(view->width() + 30, CentreOf(1, 1).y()));
    QVERIFY(!grid_->AutoScrolling());
    QCOMPARE(log.lines.size(), 1);
    QVERIFY2(log.lines[0].startsWith(QStringLiteral("rectangle 1,1-")), qPrintable(log.lines[0]));
}

void DrawGridTest::clicksAndRightClicksReportTheirCell() {
    GestureLog log(grid_);
    QWidget* view = grid_->viewport();
    QTest::mouseClick(view, Qt::RightButton, {}, CentreOf(4, 1));  // in Select too
    grid_->SetGesture(lodeforge::TGridGesture::Click);
    QTest::mouseClick(view, Qt::LeftButton, {}, CentreOf(2, 3));
    QTest::mouseMove(view, CentreOf(4, 3));  // a click has no drag
    QTest::mouseClick(view, Qt::RightButton, {}, CentreOf(5, 0));
    grid_->SetColCount(3);
    QTest::mouseClick(view, Qt::LeftButton, {}, CentreOf(4, 0));  // past the last column
    QCOMPARE(log.lines, (QStringList{"right 4,1", "click 2,3", "right 5,0"}));
    QCOMPARE(grid_->Selection(), (TGridRect{0, 0, 0, 0}));
}

void DrawGridTest::changingTheGestureEndsADragInProgress() {
    GestureLog log(grid_);
    grid_->SetGesture(lodeforge::TGridGesture::Stroke);
    QWidget* view = grid_->viewport();
    QTest::mousePress(view, Qt::LeftButton, {}, CentreOf(1, 1));
    grid_->SetGesture(lodeforge::TGridGesture::Rectangle);
    QTest::mouseMove(view, CentreOf(3, 1));
    QTest::mouseRelease(view, Qt::LeftButton, {}, CentreOf(3, 1));
    QCOMPARE(log.lines, (QStringList{"begun 1,1", "ended"}));
    // A rectangle dropped midway is never reported, and its outline goes.
    QTest::mousePress(view, Qt::LeftButton, {}, CentreOf(1, 1));
    QTest::mouseMove(view, CentreOf(3, 2));
    grid_->SetGesture(lodeforge::TGridGesture::Select);
    QTest::mouseRelease(view, Qt::LeftButton, {}, CentreOf(3, 2));
    QCOMPARE(log.lines, (QStringList{"begun 1,1", "ended"}));
    QCOMPARE(Screen().pixelColor(CentreOf(1, 1) - QPoint(10, 16)), CellColour(1, 1, false));
}

void DrawGridTest::keyPressedSkipsAutoRepeatAndTheGridsOwnKeys() {
    QList<int> pressed;
    connect(grid_, &TDrawGrid::KeyPressed, [&](int key, Qt::KeyboardModifiers) { pressed << key; });
    QTest::keyClick(window_->windowHandle(), Qt::Key_Return);
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
    QApplication::sendEvent(grid_, &repeat);
    QTest::keyClick(window_->windowHandle(), Qt::Key_Right);  // the grid's own
    QTest::keyClick(window_->windowHandle(), Qt::Key_Space);
    QCOMPARE(pressed, (QList<int>{Qt::Key_Return, Qt::Key_Space}));
}

QTEST_MAIN(DrawGridTest)
#include "test_drawgrid.moc"
