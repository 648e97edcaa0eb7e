#include <QSignalSpy>
#include <QTest>

#include "TestPictures.h"
#include "widgets/ImageList.h"
#include "widgets/ImageListBox.h"

using lodeforge::TImageList;
using lodeforge::TImageListBox;

namespace {

constexpr QRgb kSilver = 0xFFC0C0C0;
constexpr QRgb kAqua = 0xFF00FFFF;
constexpr int kRow = TImageListBox::kRowHeight;

// A 32x32 picture of one colour with a masked pixel at (0, 0) and an aqua one at (1, 0).
QImage Picture(QRgb colour) {
    QImage picture(32, 32, QImage::Format_ARGB32);
    picture.fill(colour);
    picture.setPixel(0, 0, qRgba(0, 0, 0, 0));
    picture.setPixel(1, 0, kAqua);
    return picture;
}

}  // namespace

class TestImageListBox : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();
    void rowsShowTheirPicturesOnSilver();
    void selectedRowIsFramedAndHighlighted();
    void selectionFollowsItemIndexAndMouse();
    void doubleClickIsReported();

  private:
    QImage Grab() const { return box_->viewport()->grab().toImage(); }

    TImageList* images_ = nullptr;
    TImageListBox* box_ = nullptr;
};

void TestImageListBox::init() {
    images_ = new TImageList(32, 32);
    images_->Add(Picture(qRgb(200, 0, 0)));
    images_->Add(Picture(qRgb(0, 150, 0)));
    images_->Add(Picture(qRgb(0, 0, 180)));
    box_ = new TImageListBox;
    box_->SetImages(images_);
    box_->AddItem("Terrain", 0);
    box_->AddItem("Wooden Crate", 2);  // rows need not follow the list's order
    box_->AddItem("Steel Dynamite Crate", 1);
    box_->resize(215, 369);
    box_->show();
    QVERIFY(QTest::qWaitForWindowExposed(box_));
}

void TestImageListBox::cleanup() {
    delete box_;
    delete images_;
}

void TestImageListBox::rowsShowTheirPicturesOnSilver() {
    QCOMPARE(box_->ItemIndex(), -1);
    for (int row = 0; row < 3; ++row) {
        QCOMPARE(box_->visualItemRect(box_->item(row)),
                 QRect(0, row * kRow, box_->viewport()->width(), kRow));
    }
    const QImage grab = Grab();
    KeepTestPicture(grab, QStringLiteral("unselected"));

    // Pictures at 2 px from the left, centred in the 36-px rows: top-left pixel at (2, row + 2).
    const QRgb colours[] = {qRgb(200, 0, 0), qRgb(0, 0, 180), qRgb(0, 150, 0)};
    for (int row = 0; row < 3; ++row) {
        const int top = row * kRow + 2;
        QCOMPARE(grab.pixel(2, top), kSilver);  // masked: the background shows
        QCOMPARE(grab.pixel(3, top), kAqua);    // aqua is not keyed here
        QCOMPARE(grab.pixel(2, top + 1), colours[row]);
        QCOMPARE(grab.pixel(33, top + 31), colours[row]);
        for (QPoint outside : {QPoint(1, top + 5), QPoint(34, top + 5), QPoint(10, top - 1),
                               QPoint(10, top + 32), QPoint(0, top - 2)}) {
            QCOMPARE(grab.pixel(outside), kSilver);  // no frame on unselected rows
        }
    }
    // Text right of the picture: some dark pixels there, and silver below the last row.
    bool textSeen = false;
    for (int x = 36; x < 200 && !textSeen; ++x) {
        for (int y = kRow + 8; y < 2 * kRow - 8; ++y) {
            textSeen |= qGray(grab.pixel(x, y)) < 100;
        }
    }
    QVERIFY(textSeen);
    QCOMPARE(grab.pixel(100, 3 * kRow + 10), kSilver);
    QCOMPARE(grab.pixel(grab.width() - 1, grab.height() - 1), kSilver);
}

void TestImageListBox::selectedRowIsFramedAndHighlighted() {
    box_->SetItemIndex(1);
    QCOMPARE(box_->ItemIndex(), 1);
    const QImage grab = Grab();
    KeepTestPicture(grab, QStringLiteral("selected"));

    const QPalette& palette = box_->palette();
    const QRgb light = palette.color(QPalette::Light).rgb();
    const QRgb shadow = palette.color(QPalette::Shadow).rgb();
    QVERIFY(light != shadow);

    // The picture spans (2..33, top..top+31); its frame runs one pixel 2 px outside it.
    const int top = kRow + 2;
    const int frameTop = top - 2, frameBottom = top + 33, frameLeft = 0, frameRight = 35;
    for (int x = frameLeft; x < frameRight; ++x) {
        QCOMPARE(grab.pixel(x, frameTop), light);
        QCOMPARE(grab.pixel(x + 1, frameBottom), shadow);
    }
    for (int y = frameTop; y < frameBottom; ++y) {
        QCOMPARE(grab.pixel(frameLeft, y), light);
        QCOMPARE(grab.pixel(frameRight, y + 1), shadow);
    }
    // Between frame and picture the background stays.
    QCOMPARE(grab.pixel(1, top + 10), kSilver);
    QCOMPARE(grab.pixel(34, top + 10), kSilver);
    QCOMPARE(grab.pixel(10, top - 1), kSilver);
    QCOMPARE(grab.pixel(10, top + 32), kSilver);
    QCOMPARE(grab.pixel(2, top + 1), qRgb(0, 0, 180));

    // The text sits on a highlight box that starts a few pixels past the frame; the other
    // rows' text does not.
    const QRgb highlight = palette.color(QPalette::Highlight).rgb();
    const QRgb highlightedText = palette.color(QPalette::HighlightedText).rgb();
    const int middle = kRow + kRow / 2;
    QCOMPARE(grab.pixel(37, middle), kSilver);
    int boxHeight = 0;
    for (int y = kRow; y < 2 * kRow; ++y) {
        boxHeight += grab.pixel(40, y) == highlight;
    }
    QVERIFY2(boxHeight >= 12 && boxHeight <= kRow, qPrintable(QString::number(boxHeight)));
    int textPixels = 0;
    for (int x = 40; x < 200; ++x) {
        for (int y = kRow; y < 2 * kRow; ++y) {
            textPixels += grab.pixel(x, y) == highlightedText;
        }
        QVERIFY(grab.pixel(x, kRow / 2) != highlight);
    }
    QVERIFY(textPixels > 20);
}

void TestImageListBox::selectionFollowsItemIndexAndMouse() {
    box_->SetItemIndex(2);
    QCOMPARE(box_->ItemIndex(), 2);
    box_->SetItemIndex(-1);
    QCOMPARE(box_->ItemIndex(), -1);
    QVERIFY(box_->selectedItems().isEmpty());

    QTest::mouseClick(box_->viewport(), Qt::LeftButton, {}, QPoint(60, kRow + 10));
    QCOMPARE(box_->ItemIndex(), 1);
    QTest::mouseClick(box_->viewport(), Qt::LeftButton, Qt::ControlModifier, QPoint(60, 10));
    QCOMPARE(box_->ItemIndex(), 0);
    QCOMPARE(box_->selectedItems().size(), 1);
    // Neither Ctrl+click nor Ctrl+Space on the selected row takes the selection away.
    QTest::mouseClick(box_->viewport(), Qt::LeftButton, Qt::ControlModifier, QPoint(60, 10));
    QCOMPARE(box_->ItemIndex(), 0);
    QTest::keyClick(box_->viewport(), Qt::Key_Space, Qt::ControlModifier);
    QCOMPARE(box_->ItemIndex(), 0);
    QTest::keyClick(box_, Qt::Key_Down);
    QCOMPARE(box_->ItemIndex(), 1);
}

void TestImageListBox::doubleClickIsReported() {
    QSignalSpy doubleClicked(box_, &TImageListBox::DoubleClicked);
    QTest::mouseDClick(box_->viewport(), Qt::LeftButton, {}, QPoint(60, 2 * kRow + 10));
    QCOMPARE(doubleClicked.size(), 1);
    QCOMPARE(box_->ItemIndex(), 2);
}

QTEST_MAIN(TestImageListBox)
#include "test_imagelistbox.moc"
