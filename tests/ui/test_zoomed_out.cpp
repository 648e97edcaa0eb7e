// The whole level at a glance: the zoom below 25 % (cells touching, each pixel the average of
// the pictures it covers, several cells a pixel), Fit Level, wheel steps that follow the zoom,
// the selection's outline and the overview window.
#include <QAccessible>
#include <QApplication>
#include <QDockWidget>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <cmath>

#include "EditorTestSupport.h"
#include "TestPictures.h"
#include "document/CellPicture.h"
#include "document/Palette.h"
#include "widgets/CellPainter.h"
#include "widgets/ImageListBox.h"
#include "widgets/LabeledEdit.h"
#include "widgets/Overview.h"
#include "widgets/SpinEdit.h"

using namespace lodeforge;
using namespace lodeforge::testkit;

namespace {

void Settle() {
    for (int pass = 0; pass < 3; ++pass) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

QImage Grid(const TBrineholdEditor& editor) {
    return editor.dgLevel->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// What the screen shows of the grid now (the window's backing store), without repainting.
QImage Shown(const TBrineholdEditor& editor) {
    const QWidget* view = editor.dgLevel->viewport();
    const QPoint origin = view->mapTo(&editor, QPoint(0, 0));
    return editor.windowHandle()
        ->screen()
        ->grabWindow(editor.winId(), origin.x(), origin.y(), view->width(), view->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// What the screen shows after the last change, and whether painting the whole grid afresh
// shows the same: the change repainted every pixel it altered.
bool RepaintedWhole(TBrineholdEditor& editor, QImage& shown) {
    Settle();
    shown = Shown(editor);
    editor.dgLevel->viewport()->repaint();
    return Shown(editor) == shown;
}

// Each channel within `tolerance`.
bool Near(QRgb a, QRgb b, int tolerance) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance &&
           std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// The plain average of an image's pixels in `area`.
QRgb AverageOf(const QImage& image, const QRect& area) {
    double red = 0;
    double green = 0;
    double blue = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            red += qRed(pixel);
            green += qGreen(pixel);
            blue += qBlue(pixel);
        }
    }
    const double count = area.width() * area.height();
    return qRgb(static_cast<int>(std::lround(red / count)),
                static_cast<int>(std::lround(green / count)),
                static_cast<int>(std::lround(blue / count)));
}

// Tiles in a pattern that repeats every 3 columns and 5 rows, so neighbouring cells and the
// blocks of 2 x 2 and 4 x 4 cells a pixel covers differ.
const QList<int> PatternTiles{tile::Secret, tile::PlatformMiddle, tile::WoodenCrate,
                              PositionOfTile("Ladder"), PositionOfTile("Water Start")};

int PatternTile(int col, int row) {
    const int at = (col % 3 + row % 5) % (PatternTiles.size() + 1);
    return at == PatternTiles.size() ? -1 : PatternTiles[at];
}

// Fills the level's top-left `size` x `size` cells with the pattern, through the palette.
void PaintPattern(TBrineholdEditor& editor, int size) {
    for (int row = 0; row < size; ++row) {
        for (int col = 0; col < size; ++col) {
            if (const int tile = PatternTile(col, row); tile >= 0) {
                editor.dgLevel->SetSelection(TGridRect{col, row, col, row});
                DoubleClickTile(editor, tile);
            }
        }
    }
}

// The colour a whole cell averages to at 100 %.
QRgb CellAverage(const TBrineholdEditor& editor, int position, bool selected) {
    return AverageOf(ExpectedCell(editor, position, selected), QRect(0, 0, 32, 32));
}

// The zoom step of `size` px a cell or `perPixel` cells a pixel.
int StepOf(int size, int perPixel) {
    const auto& steps = TDrawGrid::ZoomSteps;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (steps[i].CellSize == size && steps[i].CellsPerPixel == perPixel) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

}  // namespace

class ZoomedOutTest : public QObject {
    Q_OBJECT
  private slots:
    void init() { editor = StartEditor(); }
    void cleanup() { editor.reset(); }

    // Below 25 % the cells touch and each pixel is the average colour of what it covers: a
    // part of a picture, a whole picture, or 2 x 2 and 4 x 4 pictures.
    void pixelsAreAveragesOfThePicturesTheyCover_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("perPixel");
        QTest::newRow("12.5 %") << 4 << 1;
        QTest::newRow("6.25 %") << 2 << 1;
        QTest::newRow("1 px a cell") << 1 << 1;
        QTest::newRow("2 cells a pixel") << 1 << 2;
        QTest::newRow("4 cells a pixel") << 1 << 4;
    }

    void pixelsAreAveragesOfThePicturesTheyCover() {
        QFETCH(int, size);
        QFETCH(int, perPixel);
        PaintPattern(*editor, 12);
        editor->dgLevel->SetSelection(TGridRect{30, 30, 30, 30});
        editor->dgLevel->SetZoomStep(StepOf(size, perPixel), QPoint(0, 0));
        editor->lbTiles->setFocus();
        Settle();
        const QImage grid = Grid(*editor);
        KeepTestPicture(grid, QStringLiteral("pattern-%1px-%2-a-pixel").arg(size).arg(perPixel));
        const int pixels = 12 * size / perPixel;  // the pattern's extent on the screen
        for (int y = 0; y < pixels; ++y) {
            for (int x = 0; x < pixels; ++x) {
                // The cells the pixel covers, and the part of a 100 % cell where it covers less.
                double red = 0;
                double green = 0;
                double blue = 0;
                const int firstRow = y * perPixel / size;
                const int firstCol = x * perPixel / size;
                const int covered = size > 1 ? 1 : perPixel;
                for (int row = firstRow; row < firstRow + covered; ++row) {
                    for (int col = firstCol; col < firstCol + covered; ++col) {
                        const int part = 32 / size;
                        const QRect area =
                            size == 1 ? QRect(0, 0, 32, 32)
                                      : QRect(x % size * part, y % size * part, part, part);
                        const QRgb colour =
                            AverageOf(ExpectedCell(*editor, PatternTile(col, row), false), area);
                        red += qRed(colour);
                        green += qGreen(colour);
                        blue += qBlue(colour);
                    }
                }
                const double count = perPixel * perPixel;
                const QRgb expected = qRgb(static_cast<int>(std::lround(red / count)),
                                           static_cast<int>(std::lround(green / count)),
                                           static_cast<int>(std::lround(blue / count)));
                QVERIFY2(Near(grid.pixel(x, y), expected, 4),
                         qPrintable(QStringLiteral("pixel (%1,%2) is %3, expected about %4")
                                        .arg(x)
                                        .arg(y)
                                        .arg(grid.pixel(x, y) & 0xFFFFFF, 6, 16)
                                        .arg(expected & 0xFFFFFF, 6, 16)));
            }
        }
        // Past the pattern the empty cells are black to the last cell, with no grid line.
        const int last = 40 * size / perPixel - 1;
        for (int x = pixels; x <= last; ++x) {
            QCOMPARE(grid.pixelColor(x, pixels + 1), QColor(Qt::black));
        }
        QCOMPARE(grid.pixelColor(last + 1, 0), QApplication::palette().color(QPalette::Button));
    }

    // The pixels of the zoomed-out view are the colours the map tool's render writes at a
    // pixel a cell: one picture's average, from one place.
    void onePixelACellShowsTheRenderColours() {
        editor->dgLevel->SetZoomStep(StepOf(1, 1), QPoint(0, 0));
        for (int i = 0; i < PatternTiles.size(); ++i) {
            editor->dgLevel->SetSelection(TGridRect{i, 0, i, 0});
            DoubleClickTile(*editor, PatternTiles[i]);
        }
        editor->dgLevel->SetSelection(TGridRect{0, 5, 0, 5});
        editor->lbTiles->setFocus();
        Settle();
        const QImage grid = Grid(*editor);
        for (int i = 0; i < PatternTiles.size(); ++i) {
            const QImage render = ScaledCellPicture(
                editor->ilTiles, Palette[PatternTiles[i]].ImageIndex, TDrawingStyle::Normal, 1);
            QCOMPARE(grid.pixel(i, 0), render.pixel(0, 0));
            QVERIFY(Near(grid.pixel(i, 0), CellAverage(*editor, PatternTiles[i], false), 3));
        }
    }

    // Where a pixel covers several cells a click addresses the top-left one of them; the
    // pointer's cell, the drag and the keys work in cells at every step.
    void clicksAndKeysAddressCellsAtEveryStep_data() {
        QTest::addColumn<int>("step");
        for (int step = 0; step < static_cast<int>(TDrawGrid::ZoomSteps.size()); ++step) {
            const auto [size, perPixel] = TDrawGrid::ZoomSteps[static_cast<std::size_t>(step)];
            QTest::newRow(qPrintable(QStringLiteral("%1 px, %2 a pixel").arg(size).arg(perPixel)))
                << step;
        }
    }

    void clicksAndKeysAddressCellsAtEveryStep() {
        QFETCH(int, step);
        editor->seWidth->SetValue(1000);
        editor->seHeight->SetValue(1000);
        TDrawGrid* grid = editor->dgLevel;
        grid->SetZoomStep(step, QPoint(0, 0));
        grid->horizontalScrollBar()->setValue(3);
        grid->verticalScrollBar()->setValue(2);
        const int perPixel = grid->CellsPerPixel();
        const int pitch = grid->Pitch();
        QCOMPARE(pitch, grid->CellSize() + (grid->CellSize() >= 8 ? 1 : 0));
        // A pixel well inside the view, the last of its cell across.
        const QPoint pixel(5 * pitch + grid->CellSize() - 1, 4 * pitch + pitch / 2);
        const QPoint cell(grid->LeftCol() + 5 * perPixel, grid->TopRow() + 4 * perPixel);
        // (From elsewhere first: a move to where the last one ended would not reach the window.)
        QTest::mouseMove(editor->windowHandle(), grid->viewport()->mapTo(editor.get(), QPoint()));
        QTest::mouseMove(editor->windowHandle(), grid->viewport()->mapTo(editor.get(), pixel));
        QCOMPARE(editor->stPointerCell->text(),
                 QStringLiteral("Column %1, Row %2: empty").arg(cell.x()).arg(cell.y()));
        QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, pixel);
        const QPoint to = pixel + QPoint(3 * pitch, 2 * pitch);
        QTest::mouseMove(grid->viewport(), to);
        QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, to);
        QCOMPARE(grid->Selection(),
                 (TGridRect{cell.x(), cell.y(), cell.x() + 3 * perPixel, cell.y() + 2 * perPixel}));
        QCOMPARE(QPoint(grid->Col(), grid->Row()), cell);
        QVERIFY(grid->CellRect(cell.x(), cell.y()).contains(pixel));
        QCOMPARE(grid->CellRect(cell.x() + perPixel - 1, cell.y()),
                 grid->CellRect(cell.x(), cell.y()));
        // Ctrl+End goes to the last cell and scrolls it into view.
        Press(*editor, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(QPoint(grid->Col(), grid->Row()), QPoint(999, 999));
        const QRect last = grid->CellRect(999, 999);
        QCOMPARE(last.size(), QSize(grid->CellSize(), grid->CellSize()));
        QVERIFY(grid->viewport()->rect().contains(last));
        // The cells in view are those the view's pixels show.
        const TGridRect inView = grid->CellsInView();
        QCOMPARE(inView.Right, 999);
        QVERIFY(grid->CellRect(inView.Left, inView.Top).topLeft() == QPoint(0, 0));
    }

    // Fit Level zooms to the largest step that shows every cell, and scrolls to the top-left.
    void fitLevelShowsTheWholeLevel_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("perPixel");
        // The grid's area is 631 x 436 pixels.
        QTest::newRow("20 x 20") << 20 << 20 << 16 << 1;
        QTest::newRow("1000 x 20") << 1000 << 20 << 1 << 2;
        QTest::newRow("20 x 1000") << 20 << 1000 << 1 << 4;
        QTest::newRow("1000 x 1000") << 1000 << 1000 << 1 << 4;
    }

    void fitLevelShowsTheWholeLevel() {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, size);
        QFETCH(int, perPixel);
        editor->seWidth->SetValue(width);
        editor->seHeight->SetValue(height);
        TDrawGrid* grid = editor->dgLevel;
        grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->maximum());
        grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
        editor->leTitle->setFocus();
        Press(*editor, Qt::Key_9, Qt::ControlModifier);
        Settle();
        QCOMPARE(grid->CellSize(), size);
        QCOMPARE(grid->CellsPerPixel(), perPixel);
        QCOMPARE(QPoint(grid->LeftCol(), grid->TopRow()), QPoint(0, 0));
        const QRect last = grid->CellRect(width - 1, height - 1);
        QCOMPARE(last.size(), QSize(size, size));
        QVERIFY(grid->viewport()->rect().contains(last));
        QCOMPARE(grid->CellsInView(), (TGridRect{0, 0, width - 1, height - 1}));
        QVERIFY(!grid->horizontalScrollBar()->isVisible());
        QVERIFY(!grid->verticalScrollBar()->isVisible());
        // No larger step would show it whole.
        const int next = grid->ZoomStepIndex() + 1;
        const auto [nextSize, nextPerPixel] = TDrawGrid::ZoomSteps[static_cast<std::size_t>(next)];
        const int line = nextSize >= 8 ? 1 : 0;
        const auto extent = [&](int count) {
            return (count + nextPerPixel - 1) / nextPerPixel * (nextSize + line) - line;
        };
        QVERIFY(extent(width) > grid->width() || extent(height) > grid->height());
        KeepTestPicture(editor->grab().toImage(),
                        QStringLiteral("fit-level-%1x%2").arg(width).arg(height));
    }

    // A notch moves the view 99 pixels at every zoom, whole cells at a time (whole pixels below
    // a pixel a cell); what a notch leaves over is kept for the next.
    void wheelNotchesMoveTheSameDistanceOnTheScreen_data() {
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("notches");
        QTest::addColumn<int>("rows");  // the rows the view moved down
        QTest::newRow("100 %: 3 rows a notch") << StepOf(32, 1) << 2 << 6;
        QTest::newRow("200 %: 99 px are 1.5 rows") << StepOf(64, 1) << 2 << 3;
        QTest::newRow("50 %: 5.8 rows a notch") << StepOf(16, 1) << 2 << 11;
        QTest::newRow("25 %: 11 rows") << StepOf(8, 1) << 1 << 11;
        QTest::newRow("12.5 %") << StepOf(4, 1) << 1 << 24;
        QTest::newRow("1 px a cell") << StepOf(1, 1) << 1 << 99;
    }

    void wheelNotchesMoveTheSameDistanceOnTheScreen() {
        QFETCH(int, step);
        QFETCH(int, notches);
        QFETCH(int, rows);
        editor->seWidth->SetValue(1000);
        editor->seHeight->SetValue(1000);
        TDrawGrid* grid = editor->dgLevel;
        grid->SetZoomStep(step, QPoint(0, 0));
        const QPoint pointer(20, 20);
        for (int i = 0; i < notches; ++i) {
            Wheel(*editor, pointer, -1, {});
        }
        QCOMPARE(QPoint(grid->LeftCol(), grid->TopRow()), QPoint(0, rows));
        for (int i = 0; i < notches; ++i) {
            Wheel(*editor, pointer, -1, Qt::ShiftModifier);
        }
        QCOMPARE(QPoint(grid->LeftCol(), grid->TopRow()), QPoint(rows, rows));
        for (int i = 0; i < notches; ++i) {
            Wheel(*editor, pointer, 1, {});
        }
        QCOMPARE(grid->TopRow(), 0);
    }

    // Below 100 % the selection has a 1-pixel outline round it, in a colour no tile picture
    // comes near; from 100 % up the pixels are as they were.
    void selectionOutlineBelowActualSize_data() {
        QTest::addColumn<int>("step");
        QTest::newRow("75 %") << StepOf(24, 1);
        QTest::newRow("25 %") << StepOf(8, 1);
        QTest::newRow("12.5 %") << StepOf(4, 1);
        QTest::newRow("1 px a cell") << StepOf(1, 1);
        QTest::newRow("4 cells a pixel") << StepOf(1, 4);
        QTest::newRow("100 %") << StepOf(32, 1);
        QTest::newRow("200 %") << StepOf(64, 1);
    }

    void selectionOutlineBelowActualSize() {
        QFETCH(int, step);
        TDrawGrid* grid = editor->dgLevel;
        grid->SetZoomStep(step, QPoint(0, 0));
        PaintPattern(*editor, 12);
        grid->SetSelection(TGridRect{8, 4, 8, 4});
        editor->lbTiles->setFocus();
        Settle();
        const QImage shown = Grid(*editor);
        KeepTestPicture(shown, QStringLiteral("outline-step-%1").arg(step));
        const QRgb outline = TDrawGrid::SelectionOutlineColour().rgb();
        const QRect cell = grid->CellRect(8, 4);
        const QRect ring = cell.adjusted(-1, -1, 1, 1);
        int outlinePixels = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                const bool onRing = ring.contains(QPoint(x, y)) && !cell.contains(QPoint(x, y));
                const bool isOutline = shown.pixel(x, y) == outline;
                outlinePixels += isOutline;
                if (grid->ZoomPercentage() < 100) {
                    QVERIFY2(onRing == isOutline,
                             qPrintable(QStringLiteral("pixel (%1,%2)").arg(x).arg(y)));
                }
            }
        }
        if (grid->ZoomPercentage() >= 100) {
            QCOMPARE(outlinePixels, 0);
            QVERIFY(ShowsCell(ScreenCell(*editor, 8, 4),
                              ExpectedCell(*editor, PatternTile(8, 4), true, grid->CellSize()),
                              grid->CellSize()));
        }
        // The selection moving takes its outline along: the old one is gone.
        grid->SetSelection(TGridRect{2, 2, 3, 3});
        Settle();
        const QImage moved = Grid(*editor);
        const QRect block = grid->CellRect(2, 2) | grid->CellRect(3, 3);
        for (int y = 0; y < moved.height(); ++y) {
            for (int x = 0; x < moved.width(); ++x) {
                const bool onRing = block.adjusted(-1, -1, 1, 1).contains(QPoint(x, y)) &&
                                    !block.contains(QPoint(x, y));
                QVERIFY(onRing == (moved.pixel(x, y) == outline) || grid->ZoomPercentage() >= 100);
            }
        }
    }

    // While the grid has the focus its current cell is marked at every step: below 25 % by a
    // frame of black and white dots a pixel outside the selection's outline, from 25 % up by
    // the dotted frame inside the cell and nothing else. Taking the focus, moving the current
    // cell, scrolling and losing the focus each repaint what they change.
    void currentCellShowsTheFocusAtEveryStep_data() {
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("block");
        for (int step = 0; step < static_cast<int>(TDrawGrid::ZoomSteps.size()); ++step) {
            const auto [size, perPixel] = TDrawGrid::ZoomSteps[static_cast<std::size_t>(step)];
            for (const bool block : {false, true}) {
                QTest::newRow(qPrintable(QStringLiteral("%1 px, %2 a pixel, %3")
                                             .arg(size)
                                             .arg(perPixel)
                                             .arg(block ? "a block" : "one cell")))
                    << step << block;
            }
        }
    }

    void currentCellShowsTheFocusAtEveryStep() {
        QFETCH(int, step);
        QFETCH(bool, block);
        TDrawGrid* grid = editor->dgLevel;
        grid->SetZoomStep(step, QPoint(0, 0));
        const int perPixel = grid->CellsPerPixel();
        const bool small = grid->CellSize() < TDrawGrid::SmallestLinedCellSize;
        const QPoint current(8 * perPixel, 4 * perPixel);  // its pixels well inside the view
        // Crates up to the current cell, ladders to its right, empty cells below.
        grid->SetSelection(TGridRect{0, 0, current.x(), current.y()});
        DoubleClickTile(*editor, tile::WoodenCrate);
        grid->SetSelection(TGridRect{current.x() + 1, 0, 39, current.y() + 3 * perPixel});
        DoubleClickTile(*editor, PositionOfTile("Ladder"));
        grid->SetSelection(block ? TGridRect{current.x() - 3 * perPixel, current.y() - 2 * perPixel,
                                             current.x(), current.y()}
                                 : TGridRect{current.x(), current.y(), current.x(), current.y()});
        editor->lbTiles->setFocus();
        Settle();
        const QImage without = Shown(*editor);
        grid->setFocus();
        QImage with;
        QVERIFY(RepaintedWhole(*editor, with));
        QVERIFY(grid->hasFocus());
        KeepTestPicture(with, QStringLiteral("focus-step-%1-%2").arg(step).arg(block));

        const QRect cell = grid->CellRect(current.x(), current.y());
        const QRect frame = cell.adjusted(-2, -2, 2, 2);
        const QRgb outline = TDrawGrid::SelectionOutlineColour().rgb();
        int black = 0;
        int white = 0;
        for (int y = 0; y < with.height(); ++y) {
            const auto* withRow = reinterpret_cast<const QRgb*>(with.constScanLine(y));
            const auto* withoutRow = reinterpret_cast<const QRgb*>(without.constScanLine(y));
            for (int x = 0; x < with.width(); ++x) {
                const QPoint at(x, y);
                const bool onFrame =
                    frame.contains(at) && !frame.adjusted(1, 1, -1, -1).contains(at);
                const QRgb pixel = withRow[x];
                if (pixel == withoutRow[x] && !onFrame) {
                    continue;
                }
                if (small && onFrame && withoutRow[x] != outline) {
                    QVERIFY2(pixel == qRgb(0, 0, 0) || pixel == qRgb(255, 255, 255),
                             qPrintable(QStringLiteral("frame pixel (%1,%2)").arg(x).arg(y)));
                    black += pixel == qRgb(0, 0, 0);
                    white += pixel == qRgb(255, 255, 255);
                } else if (!small && cell.contains(at)) {
                    white += pixel != withoutRow[x];  // the dotted frame
                } else {
                    QVERIFY2(pixel == withoutRow[x],
                             qPrintable(QStringLiteral("pixel (%1,%2)").arg(x).arg(y)));
                }
            }
        }
        QVERIFY(white > 0);
        QVERIFY(!small || black > 0);

        // Moved a pixel on (a cell, or the cells a pixel covers), scrolled until the current
        // cell is just out of view, then the focus given away: no mark is left behind.
        QImage shown;
        for (int i = 0; i < perPixel; ++i) {
            Press(*editor, Qt::Key_Right);
        }
        QVERIFY(RepaintedWhole(*editor, shown));
        QVERIFY(shown != with);
        grid->horizontalScrollBar()->setValue(grid->Col() / perPixel + 1);
        QVERIFY(RepaintedWhole(*editor, shown));
        grid->horizontalScrollBar()->setValue(0);
        editor->lbTiles->setFocus();
        QVERIFY(RepaintedWhole(*editor, shown));
        grid->SetSelection(block ? TGridRect{current.x() - 3 * perPixel, current.y() - 2 * perPixel,
                                             current.x(), current.y()}
                                 : TGridRect{current.x(), current.y(), current.x(), current.y()});
        QVERIFY(RepaintedWhole(*editor, shown));
        QCOMPARE(shown, without);
    }

    // The outline's colour is far from every pixel of every tile picture, in either style.
    void outlineColourStandsApartFromEveryPicture() {
        const QColor outline = TDrawGrid::SelectionOutlineColour();
        int nearest = 3 * 255;
        for (int index = 0; index < editor->ilTiles.Count(); ++index) {
            for (const TDrawingStyle style : {TDrawingStyle::Normal, TDrawingStyle::Selected}) {
                const QImage picture = ScaledCellPicture(editor->ilTiles, index, style, 32);
                for (int y = 0; y < picture.height(); ++y) {
                    for (int x = 0; x < picture.width(); ++x) {
                        const QColor pixel = picture.pixelColor(x, y);
                        nearest = std::min(nearest, std::abs(pixel.red() - outline.red()) +
                                                        std::abs(pixel.green() - outline.green()) +
                                                        std::abs(pixel.blue() - outline.blue()));
                    }
                }
            }
        }
        QVERIFY2(nearest >= 150, qPrintable(QStringLiteral("nearest: %1").arg(nearest)));
    }

    // The overview: off at first, then a panel docked beside the grid showing the whole level
    // within 256 pixels a side, the view's rectangle on it; a click or drag there moves the view.
    void overviewShowsTheLevelAndMovesTheView() {
        editor->seWidth->SetValue(1000);
        editor->seHeight->SetValue(500);
        QVERIFY(editor->ovLevel == nullptr);
        editor->miOverview->trigger();
        QVERIFY(editor->miOverview->isChecked());
        TOverview* overview = editor->ovLevel;
        QVERIFY(overview != nullptr);
        QTRY_VERIFY(editor->frmOverview->isVisible());
        QVERIFY(!editor->frmOverview->isWindow());
        QVERIFY(!editor->frmOverview->isFloating());
        QCOMPARE(overview->size(), QSize(256, 128));
        // The editor's keys still work; Fit Level fits the grid beside the panel.
        Press(*editor, Qt::Key_9, Qt::ControlModifier);
        QCOMPARE(editor->dgLevel->CellsInView(), (TGridRect{0, 0, 999, 499}));
        Press(*editor, Qt::Key_0, Qt::ControlModifier);
        Settle();

        TDrawGrid* grid = editor->dgLevel;
        const auto frame = [&] { return overview->PixelsOf(grid->CellsInView()); };
        QCOMPARE(overview->ViewCells(), grid->CellsInView());
        const QImage picture = overview->grab().toImage().convertToFormat(QImage::Format_RGB32);
        KeepTestPicture(picture, QStringLiteral("overview"));
        const QRect drawn = frame();
        QCOMPARE(drawn.topLeft(), QPoint(0, 0));
        QCOMPARE(picture.pixelColor(drawn.topLeft()), QColor(255, 255, 0));
        QCOMPARE(picture.pixelColor(drawn.bottomRight()), QColor(255, 255, 0));
        QCOMPARE(picture.pixelColor(drawn.center()), QColor(Qt::black));

        // A click centres the view on the cell under it, a drag follows the pointer.
        QTest::mousePress(overview, Qt::LeftButton, {}, QPoint(128, 64));
        const QPoint clicked = overview->CellAt(QPoint(128, 64));
        const TGridRect inView = grid->CellsInView();
        QVERIFY(inView.Contains(clicked.x(), clicked.y()));
        QVERIFY(std::abs((inView.Left + inView.Right) / 2 - clicked.x()) <= 1);
        QCOMPARE(overview->ViewCells(), inView);
        QTest::mouseMove(overview, QPoint(255, 127));
        QCOMPARE(grid->CellsInView().Right, 999);
        QCOMPARE(grid->CellsInView().Bottom, 499);
        QTest::mouseRelease(overview, Qt::LeftButton, {}, QPoint(255, 127));
        Settle();
        const QImage after = overview->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(after.pixelColor(frame().bottomRight()), QColor(255, 255, 0));
        QCOMPARE(after.pixelColor(drawn.topLeft()), QColor(Qt::black));  // the old frame gone

        // Closing the panel unchecks the command; the command shows it again.
        editor->frmOverview->close();
        QVERIFY(!editor->miOverview->isChecked());
        editor->miOverview->trigger();
        QTRY_VERIFY(editor->frmOverview->isVisible());
    }

    // The overview takes the keyboard by a click or when its window is activated, and shows
    // it by a frame round the picture. The arrows move the view by a tenth of it, with Shift or
    // the Page keys by a whole view, Home and End to the corners; the window's keys still work
    // there; Escape hands the keyboard back, the overview staying. Assistive tools read it as
    // an image named "Overview" described by the cells in view.
    void overviewTakesTheKeyboard() {
        editor->seWidth->SetValue(1000);
        editor->seHeight->SetValue(500);
        editor->miOverview->trigger();
        TOverview* overview = editor->ovLevel;
        QDockWidget* window = editor->frmOverview;
        QTRY_VERIFY(window->isVisible());
        window->setFloating(true);  // a window of its own
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // The offscreen platform activates every window it shows, a display does not activate
        // this one: the editor is made active again, as it stays there.
        editor->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(editor.get()));
        Settle();
        QVERIFY(!overview->hasFocus());
        const QImage unfocused = window->grab().toImage().convertToFormat(QImage::Format_RGB32);

        // Activated, its window gives it the focus; a frame shows round the picture, in the
        // window's margin, the picture itself unchanged.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTRY_VERIFY(overview->hasFocus());
        Settle();
        const QImage focused = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        KeepTestPicture(focused, QStringLiteral("overview-focused"));
        const QRect picture = overview->geometry();
        int framePixels = 0;
        for (int y = 0; y < focused.height(); ++y) {
            for (int x = 0; x < focused.width(); ++x) {
                const bool differs = focused.pixel(x, y) != unfocused.pixel(x, y);
                QVERIFY(!differs || !picture.contains(x, y));
                framePixels += differs && picture.adjusted(-3, -3, 3, 3).contains(x, y);
            }
        }
        QVERIFY2(framePixels >= 2 * (picture.width() + picture.height()),
                 qPrintable(QString::number(framePixels)));

        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(overview);
        QVERIFY(accessible != nullptr);
        QCOMPARE(accessible->role(), QAccessible::Graphic);
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Overview"));
        QVERIFY(accessible->state().focusable && accessible->state().focused);
        TDrawGrid* grid = editor->dgLevel;
        const auto described = [&] {
            const TGridRect view = grid->CellsInView();
            return QStringLiteral("Columns %1 to %2, Rows %3 to %4 in view, of 1000 x 500 cells")
                .arg(view.Left)
                .arg(view.Right)
                .arg(view.Top)
                .arg(view.Bottom);
        };
        QCOMPARE(accessible->text(QAccessible::Description), described());

        const TGridRect view = grid->CellsInView();
        const int across = view.Width() / 10;
        const int down = view.Height() / 10;
        QVERIFY(across >= 1 && down >= 1);
        struct TKeyCase {
            Qt::Key Key;
            Qt::KeyboardModifiers Modifiers;
            QPoint TopLeft;  // of the view, afterwards
        };
        const QList<TKeyCase> keys{
            {Qt::Key_Right, {}, {across, 0}},
            {Qt::Key_Down, {}, {across, down}},
            {Qt::Key_Right, Qt::ShiftModifier, {across + view.Width(), down}},
            {Qt::Key_PageDown, {}, {across + view.Width(), down + view.Height()}},
            {Qt::Key_Left, {}, {view.Width(), down + view.Height()}},
            {Qt::Key_Up, Qt::ShiftModifier, {view.Width(), down}},
            {Qt::Key_PageUp, {}, {view.Width(), 0}},
            {Qt::Key_Home, {}, {0, 0}},
            {Qt::Key_Left, {}, {0, 0}},
        };
        for (const TKeyCase& key : keys) {
            QTest::keyClick(window->windowHandle(), key.Key, key.Modifiers);
            QCOMPARE(QPoint(grid->LeftCol(), grid->TopRow()), key.TopLeft);
            QCOMPARE(overview->ViewCells(), grid->CellsInView());
            QCOMPARE(accessible->text(QAccessible::Description), described());
        }
        QTest::keyClick(window->windowHandle(), Qt::Key_End);
        QCOMPARE(grid->CellsInView().Right, 999);
        QCOMPARE(grid->CellsInView().Bottom, 499);
        QCOMPARE(QPoint(grid->Col(), grid->Row()), QPoint(0, 0));  // the current cell stays

        // The window's commands by their keys, from the overview.
        QTest::keyClick(window->windowHandle(), Qt::Key_9, Qt::ControlModifier);
        QCOMPARE(grid->CellsPerPixel(), 2);
        QTest::keyClick(window->windowHandle(), Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(grid->ZoomPercent(), 100);
        QVERIFY(overview->hasFocus());

        // Escape: back to the editor, where the keyboard was; the overview stays shown.
        QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
        QVERIFY(QTest::qWaitForWindowActive(editor.get()));
        QVERIFY(window->isVisible());
        QVERIFY(editor->miOverview->isChecked());
        QVERIFY(!overview->hasFocus());
        Settle();
        QCOMPARE(window->grab()
                     .toImage()
                     .convertToFormat(QImage::Format_RGB32)
                     .pixel(picture.topLeft() - QPoint(2, 2)),
                 unfocused.pixel(picture.topLeft() - QPoint(2, 2)));

        // A click into the overview gives it the focus too.
        QTest::mouseClick(overview, Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(overview->hasFocus() || window->focusWidget() == overview);
    }

    // An edit draws again only the overview's pixels over the changed cells; a command that
    // changes the whole level draws it once.
    void overviewFollowsChangesCheaply() {
        editor->seWidth->SetValue(1000);
        editor->seHeight->SetValue(1000);
        editor->miOverview->trigger();
        TOverview* overview = editor->ovLevel;
        QTRY_VERIFY(editor->frmOverview->isVisible());
        const qint64 whole = qint64{overview->Picture().width()} * overview->Picture().height();
        Settle();
        qint64 drawn = overview->DrawnPixels();

        editor->dgLevel->SetSelection(TGridRect{0, 0, 3, 3});  // the pixel at (0, 0)
        DoubleClickTile(*editor, tile::WoodenCrate);
        Settle();
        QVERIFY(overview->DrawnPixels() - drawn <= 9);  // rounding takes a pixel on each side
        const QImage picture = overview->Picture();
        QVERIFY(picture.pixelColor(0, 0) != QColor(Qt::black));
        QCOMPARE(picture.pixel(0, 0) & 0xFFFFFF,
                 ScaledCellPicture(editor->ilTiles, Palette[tile::WoodenCrate].ImageIndex,
                                   TDrawingStyle::Normal, 1)
                         .pixel(0, 0) &
                     0xFFFFFF);
        QCOMPARE(picture.pixelColor(5, 5), QColor(Qt::black));

        // The whole level filled, then undone and redone: the picture drawn once each.
        const auto drawnOnce = [&] {
            Settle();
            const qint64 now = overview->DrawnPixels();
            const bool once = now - drawn <= whole;
            drawn = now;
            return once;
        };
        drawn = overview->DrawnPixels();
        editor->dgLevel->SetSelection(TGridRect{0, 0, 999, 999});
        DoubleClickTile(*editor, tile::WoodenCrate);
        QVERIFY(drawnOnce());
        QCOMPARE(overview->Picture().pixel(100, 100), picture.pixel(0, 0));
        editor->miUndo->trigger();
        QVERIFY(drawnOnce());
        QCOMPARE(overview->Picture().pixel(0, 0), picture.pixel(0, 0));  // the crate block
        QCOMPARE(overview->Picture().pixelColor(200, 200), QColor(Qt::black));
        editor->miRedo->trigger();
        QVERIFY(drawnOnce());
        QCOMPARE(overview->Picture().pixel(200, 200), picture.pixel(0, 0));
    }

    // Zoomed out to a pixel a cell the grid keeps the level's colours; an edit out of view and
    // the whole-level commands still show when scrolled to.
    void keptColoursFollowEveryChange() {
        editor->seWidth->SetValue(1000);
        editor->seHeight->SetValue(1000);
        TDrawGrid* grid = editor->dgLevel;
        grid->SetZoomStep(StepOf(1, 1), QPoint(0, 0));
        Settle();
        const QRgb crate = ScaledCellPicture(editor->ilTiles, Palette[tile::WoodenCrate].ImageIndex,
                                             TDrawingStyle::Normal, 1)
                               .pixel(0, 0);
        grid->SetSelection(TGridRect{900, 900, 901, 901});  // out of view
        DoubleClickTile(*editor, tile::WoodenCrate);
        grid->SetSelection(TGridRect{0, 0, 0, 0});
        grid->horizontalScrollBar()->setValue(850);
        grid->verticalScrollBar()->setValue(850);
        editor->lbTiles->setFocus();
        Settle();
        const QPoint at = grid->CellRect(900, 900).topLeft();
        QVERIFY(at.x() > 0 && at.y() > 0);
        QCOMPARE(Grid(*editor).pixel(at), crate);
        editor->miUndo->trigger();
        Settle();
        QCOMPARE(Grid(*editor).pixelColor(at), QColor(Qt::black));
        grid->SetZoomStep(StepOf(1, 4), QPoint(0, 0));
        editor->miRedo->trigger();
        Settle();
        QVERIFY(Near(Grid(*editor).pixel(grid->CellRect(900, 900).topLeft().x(),
                                         grid->CellRect(900, 900).topLeft().y()),
                     qRgb(qRed(crate) / 4, qGreen(crate) / 4, qBlue(crate) / 4), 1));
    }

  private:
    std::unique_ptr<TBrineholdEditor> editor;
};

LODEFORGE_WINDOW_TEST_MAIN(ZoomedOutTest)
#include "test_zoomed_out.moc"
