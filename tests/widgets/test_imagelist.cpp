/*
 * Checks a TImageList pixel by pixel: small pictures of known colours go in through Add or Replace
 * and are read back through its rendering and painting calls. What is painted lands on an image
 * filled with one odd colour, so a pixel left alone differs from one painted white. Two treatments
 * are told apart: a cell shows masked pixels white and lets the background through aqua ones,
 * while masked drawing lets it through masked pixels and keeps aqua. Each test builds its own
 * list, so they can run in any order.
 */
#include <QImage>
#include <QPainter>
#include <QTest>
#include <stdexcept>

#include "widgets/ImageList.h"

using lodeforge::TDrawingStyle;
using lodeforge::TImageList;

namespace {

constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kAqua = 0xFF00FFFF;
constexpr QRgb kBackground = 0xFF070809;  // what DrawCell and DrawMasked paint over

// A 4x1 picture holding one pixel of each kind: masked, colour, aqua key colour, black.
QImage FourKindsPicture() {
    QImage picture(4, 1, QImage::Format_ARGB32);
    // Red under zero alpha: if the mask is dropped the pixel turns red, and if it is kept the
    // pixel is white or background. The format must not be premultiplied, or the red would be
    // lost.
    picture.setPixel(0, 0, qRgba(255, 0, 0, 0));
    picture.setPixel(1, 0, qRgb(200, 100, 51));
    picture.setPixel(2, 0, kAqua);
    picture.setPixel(3, 0, qRgb(0, 0, 0));
    return picture;
}

QImage Solid(int width, int height, QRgb colour) {
    QImage picture(width, height, QImage::Format_ARGB32);
    picture.fill(colour);
    return picture;
}

// Reads `count` pixels rightwards from (left, y); the defaults take in a whole 4x1 picture.
QList<QRgb> Row(const QImage& image, int y = 0, int left = 0, int count = 4) {
    QList<QRgb> pixels;
    for (int x = left; x < left + count; ++x) {
        pixels.append(image.pixel(x, y));
    }
    return pixels;
}

// Paints with `draw` at (1, 1) onto a 6x3 image filled with kBackground.
template <typename Draw>
QImage PaintedOnBackground(Draw draw) {
    // One pixel larger on each side than a 4x1 cell painted at (1, 1), so painting outside the
    // cell shows.
    QImage target(6, 3, QImage::Format_ARGB32);
    target.fill(kBackground);
    QPainter painter(&target);
    draw(painter, QPoint(1, 1));
    return target;
}

}  // namespace

class TestImageList : public QObject {
    Q_OBJECT
  private slots:
    // Qt Test fills the table from the _data slot, then runs the slot of the same name once per
    // row, so the two names must stay paired.
    void renderAndDrawCell_data();
    void renderAndDrawCell();
    void cellCacheFollowsReplaceAndBlendColour();
    void replaceDropsTheMask();
    void replaceRefusesAWrongSize_data();
    void replaceRefusesAWrongSize();
    void drawMaskedLetsBackgroundShowAndKeepsAqua();
    void badIndexDrawsNothing();
};

void TestImageList::renderAndDrawCell_data() {
    QTest::addColumn<TDrawingStyle>("style");
    QTest::addColumn<QColor>("blend");
    QTest::addColumn<QList<QRgb>>("rendered");
    QTest::addColumn<QList<QRgb>>("cell");

    // Pixels in order: masked, colour (200,100,51), aqua, black.
    QTest::newRow("normal: masked white, aqua see-through")
        << TDrawingStyle::Normal << QColor(10, 21, 200)
        << QList<QRgb>{kWhite, qRgb(200, 100, 51), kAqua, qRgb(0, 0, 0)}
        << QList<QRgb>{kWhite, qRgb(200, 100, 51), kBackground, qRgb(0, 0, 0)};
    // Each channel is (picture + blend) / 2 without the remainder: (200, 100, 51) with (10, 21,
    // 200) gives 210/2 = 105, 121/2 = 60 and 251/2 = 125. The masked pixel is not blended and
    // stays white.
    QTest::newRow("selected: half-and-half, rounded down; blended aqua is no longer keyed")
        << TDrawingStyle::Selected << QColor(10, 21, 200)
        << QList<QRgb>{kWhite, qRgb(105, 60, 125), qRgb(5, 138, 227), qRgb(5, 10, 100)}
        << QList<QRgb>{kWhite, qRgb(105, 60, 125), qRgb(5, 138, 227), qRgb(5, 10, 100)};
    // Aqua blended with aqua is exactly aqua again, and the cell lets the background through
    // there: the key is matched against the blended colour, not the picture's own.
    QTest::newRow("selected with an aqua blend: aqua stays aqua and is keyed")
        << TDrawingStyle::Selected << QColor(0, 255, 255)
        << QList<QRgb>{kWhite, qRgb(100, 177, 153), kAqua, qRgb(0, 127, 127)}
        << QList<QRgb>{kWhite, qRgb(100, 177, 153), kBackground, qRgb(0, 127, 127)};
}

void TestImageList::renderAndDrawCell() {
    QFETCH(TDrawingStyle, style);
    QFETCH(QColor, blend);
    QFETCH(QList<QRgb>, rendered);
    QFETCH(QList<QRgb>, cell);

    TImageList images(4, 1);
    images.Add(FourKindsPicture());
    images.SetBlendColour(blend);

    const QImage bitmap = images.Render(0, style);
    QCOMPARE(bitmap.size(), QSize(4, 1));
    QCOMPARE(Row(bitmap), rendered);

    // DrawCell takes its style from the list, whereas Render and KeyedCell are given it as an
    // argument.
    images.SetDrawingStyle(style);
    for (int pass = 0; pass < 2; ++pass) {  // the second pass draws from the cache
        const QImage painted =
            PaintedOnBackground([&](QPainter& p, QPoint at) { images.DrawCell(p, at, 0); });
        QCOMPARE(Row(painted, 1, 1), cell);
        // The cell covers x 1 to 4 of row 1, so x 0 and 5 and the row above must keep the
        // background.
        QCOMPARE(painted.pixel(0, 1), kBackground);
        QCOMPARE(painted.pixel(5, 1), kBackground);
        QCOMPARE(Row(painted, 0, 0, 6), QList<QRgb>(6, kBackground));
    }

    // The keyed image, for programs without pixmaps, shows the same over a background.
    QImage keyedOnBackground(4, 1, QImage::Format_RGB32);
    keyedOnBackground.fill(kBackground);
    QPainter painter(&keyedOnBackground);
    painter.drawImage(0, 0, images.KeyedCell(0, style));
    // Painting has to be finished before the pixels are read.
    painter.end();
    QCOMPARE(Row(keyedOnBackground), cell);
}

void TestImageList::cellCacheFollowsReplaceAndBlendColour() {
    TImageList images(2, 2);
    images.Add(Solid(2, 2, qRgb(100, 100, 100)));
    images.SetBlendColour(QColor(0, 0, 0));
    // Draws in the given style and reads (2, 2), the bottom right pixel of a 2x2 cell placed at
    // (1, 1).
    auto cellPixel = [&](TDrawingStyle style) {
        images.SetDrawingStyle(style);
        return PaintedOnBackground([&](QPainter& p, QPoint at) { images.DrawCell(p, at, 0); })
            .pixel(2, 2);
    };
    // Both styles are drawn before anything changes, so a cell kept from here would show up as a
    // stale colour in the checks below.
    QCOMPARE(cellPixel(TDrawingStyle::Normal), qRgb(100, 100, 100));
    QCOMPARE(cellPixel(TDrawingStyle::Selected), qRgb(50, 50, 50));

    images.SetBlendColour(QColor(200, 0, 100));
    // (100 + 200) / 2 = 150, (100 + 0) / 2 = 50 and (100 + 100) / 2 = 100; the normal cell does
    // not depend on the blend.
    QCOMPARE(cellPixel(TDrawingStyle::Selected), qRgb(150, 50, 100));
    QCOMPARE(cellPixel(TDrawingStyle::Normal), qRgb(100, 100, 100));

    const int before = images.Revision();
    images.Replace(0, Solid(2, 2, qRgb(10, 20, 30)));
    QCOMPARE(cellPixel(TDrawingStyle::Normal), qRgb(10, 20, 30));
    QCOMPARE(cellPixel(TDrawingStyle::Selected), qRgb(105, 10, 65));
    QCOMPARE(images.MaskedPixmap(0).toImage().pixel(0, 0), qRgb(10, 20, 30));
    // Only a difference is asked for, not a step of one or a larger number.
    QVERIFY(images.Revision() != before);

    // The same picture again changes nothing, so what views made of the list stays valid.
    const int replaced = images.Revision();
    images.Replace(0, Solid(2, 2, qRgb(10, 20, 30)));
    QCOMPARE(images.Revision(), replaced);
    QCOMPARE(cellPixel(TDrawingStyle::Normal), qRgb(10, 20, 30));
}

void TestImageList::replaceDropsTheMask() {
    TImageList images(4, 1);
    images.Add(Solid(4, 1, qRgb(1, 1, 1)));
    images.Add(Solid(4, 1, qRgb(2, 2, 2)));
    images.Replace(1, FourKindsPicture());

    QCOMPARE(images.Count(), 2);
    // The pixel that was masked in the new picture now shows its own colour.
    QCOMPARE(Row(images.Render(1, TDrawingStyle::Normal)),
             (QList<QRgb>{qRgb(255, 0, 0), qRgb(200, 100, 51), kAqua, qRgb(0, 0, 0)}));
    // The neighbour must come through the replacement unchanged.
    QCOMPARE(Row(images.Render(0, TDrawingStyle::Normal)), QList<QRgb>(4, qRgb(1, 1, 1)));
}

void TestImageList::replaceRefusesAWrongSize_data() {
    QTest::addColumn<QImage>("picture");
    QTest::newRow("null 0x0 image") << QImage();
    QTest::newRow("too wide") << Solid(5, 1, qRgb(9, 9, 9));
    QTest::newRow("too short") << Solid(4, 0, qRgb(9, 9, 9));
}

void TestImageList::replaceRefusesAWrongSize() {
    QFETCH(QImage, picture);
    TImageList images(4, 1);
    images.Add(FourKindsPicture());
    const QImage renderedBefore = images.Render(0, TDrawingStyle::Normal);
    const QImage paintedBefore =
        PaintedOnBackground([&](QPainter& p, QPoint at) { images.DrawCell(p, at, 0); });

    // Caught by hand because the message is checked as well as the type.
    try {
        images.Replace(0, picture);
        QFAIL("Replace took a picture of the wrong size");
    } catch (const std::runtime_error& error) {
        QCOMPARE(QString(error.what()), QString("Invalid image size"));
    }
    // A refused picture must leave both the stored image and the painted cell as they were.
    QCOMPARE(images.Render(0, TDrawingStyle::Normal), renderedBefore);
    QCOMPARE(PaintedOnBackground([&](QPainter& p, QPoint at) { images.DrawCell(p, at, 0); }),
             paintedBefore);
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, images.Add(picture));
    QCOMPARE(images.Count(), 1);
}

void TestImageList::drawMaskedLetsBackgroundShowAndKeepsAqua() {
    TImageList images(4, 1);
    images.Add(FourKindsPicture());
    const QList<QRgb> expected{kBackground, qRgb(200, 100, 51), kAqua, qRgb(0, 0, 0)};

    const QImage painted =
        PaintedOnBackground([&](QPainter& p, QPoint at) { images.DrawMasked(p, at, 0); });
    QCOMPARE(Row(painted, 1, 1), expected);

    // A caller painting the pixmap itself must get the same result as DrawMasked.
    const QImage fromPixmap = PaintedOnBackground(
        [&](QPainter& p, QPoint at) { p.drawPixmap(at, images.MaskedPixmap(0)); });
    QCOMPARE(fromPixmap, painted);
}

void TestImageList::badIndexDrawsNothing() {
    TImageList images(4, 1);
    images.Add(FourKindsPicture());
    // The only valid index is 0, so these are the nearest ones on either side.
    for (int index : {-1, 1}) {
        QVERIFY(images.Render(index, TDrawingStyle::Normal).isNull());
        QVERIFY(images.MaskedPixmap(index).isNull());
        const QImage painted = PaintedOnBackground([&](QPainter& p, QPoint at) {
            images.DrawCell(p, at, index);
            images.DrawMasked(p, at, index);
        });
        QCOMPARE(Row(painted, 1, 0, 6), QList<QRgb>(6, kBackground));
    }
    // Drawing passes over a bad index, but replacing at one throws.
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, images.Replace(1, FourKindsPicture()));
}

QTEST_MAIN(TestImageList)
#include "test_imagelist.moc"
