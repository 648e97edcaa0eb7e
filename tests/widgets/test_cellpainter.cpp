/*
 * Checks the pixels PaintCell leaves on a canvas for a cell with and without a picture, in the
 * normal and the selected style. Qt Test runs the data function first, then the test body once per
 * row. Each run builds its own image list and canvas, paints one cell, and compares the cell, its
 * neighbours and the list's style afterwards.
 */
#include <QImage>
#include <QPainter>
#include <QTest>

#include "widgets/CellPainter.h"

using lodeforge::PaintCell;
using lodeforge::TDrawingStyle;
using lodeforge::TImageList;

namespace {

constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kAqua = 0xFF00FFFF;
constexpr QRgb kColour = 0xFFC86432;
constexpr QRgb kBlend = 0xFF0000FF;
constexpr QRgb kBefore = 0xFF123456;  // the canvas before painting

// A 3x1 picture: a masked pixel, a colour pixel and an aqua pixel.
QImage ThreeKindsPicture() {
    QImage picture(3, 1, QImage::Format_ARGB32);
    // Alpha 0 makes this pixel masked; its 10, 20, 30 appears in no expected row, so drawing it
    // would fail the test.
    picture.setPixel(0, 0, qRgba(10, 20, 30, 0));
    picture.setPixel(1, 0, kColour);
    picture.setPixel(2, 0, kAqua);
    return picture;
}

}  // namespace

class TestCellPainter : public QObject {
    Q_OBJECT
  private slots:
    void paintsTheWholeCell_data();
    void paintsTheWholeCell();
};

void TestCellPainter::paintsTheWholeCell_data() {
    QTest::addColumn<int>("imageIndex");
    QTest::addColumn<TDrawingStyle>("style");
    QTest::addColumn<QList<QRgb>>("expected");  // the cell's three pixels

    // Half picture, half kBlend, per channel: red 200 / 2 = 100, green 100 / 2 = 50, blue (50 +
    // 255) / 2 = 152, rounded down.
    const QRgb blended = qRgb(0xC8 / 2, 0x64 / 2, (0x32 + 0xFF) / 2);
    // Blended, aqua is aqua no more, so it is drawn like any colour.
    const QRgb blendedAqua = qRgb(0, 0xFF / 2, 0xFF);
    QTest::newRow("empty") << -1 << TDrawingStyle::Normal << QList<QRgb>{kBlack, kBlack, kBlack};
    QTest::newRow("empty, selected")
        << -1 << TDrawingStyle::Selected << QList<QRgb>{kBlend, kBlend, kBlend};
    QTest::newRow("picture") << 0 << TDrawingStyle::Normal << QList<QRgb>{kWhite, kColour, kBlack};
    QTest::newRow("picture, selected")
        << 0 << TDrawingStyle::Selected << QList<QRgb>{kWhite, blended, blendedAqua};
}

void TestCellPainter::paintsTheWholeCell() {
    QFETCH(int, imageIndex);
    QFETCH(TDrawingStyle, style);
    QFETCH(QList<QRgb>, expected);
    TImageList images(3, 1);
    images.Add(ThreeKindsPicture());
    images.SetBlendColour(QColor(kBlend));

    // The cell covers x 1 to 3, leaving one untouched pixel on either side. RGB32 reads back with
    // alpha 0xFF, so the expected colours must be opaque.
    QImage canvas(5, 1, QImage::Format_RGB32);
    canvas.fill(kBefore);
    {
        // The scope ends the painter before the canvas is read.
        QPainter painter(&canvas);
        PaintCell(painter, QRect(1, 0, 3, 1), images, imageIndex, style);
    }
    // The extra parentheses keep the macro from splitting the braced list at its commas.
    QCOMPARE((QList<QRgb>{canvas.pixel(1, 0), canvas.pixel(2, 0), canvas.pixel(3, 0)}), expected);
    QCOMPARE(canvas.pixel(0, 0), kBefore);  // nothing outside the cell
    QCOMPARE(canvas.pixel(4, 0), kBefore);
    QCOMPARE(images.DrawingStyle(), TDrawingStyle::Normal);  // the list's style is restored
}

QTEST_MAIN(TestCellPainter)
#include "test_cellpainter.moc"
