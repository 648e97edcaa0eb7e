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
constexpr int kRow = TImageListBox::RowHeight;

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
    void currentRowIsOutlinedWhileTheListHasTheFocus();
    void enterSelectsTheCurrentRowAndIsReported_data();
    void enterSelectsTheCurrentRowAndIsReported();

  private:
    // How many pixels of row `row`'s outline show the text colour, of the dots it should have.
    int OutlineDots(const QImage& grab, int row) const;
    void Focus();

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

// The outline runs around the row's text part: from 3 px left of the text to the row's right
// edge less one, and from the row's top plus one to its bottom less one; every other pixel of
// it is a dot.
int TestImageListBox::OutlineDots(const QImage& grab, int row) const {
    const QRgb text = box_->palette().color(QPalette::Text).rgb();
    const int left = 2 + 32 + 3, right = grab.width() - 2;
    const int top = row * kRow + 1, bottom = row * kRow + kRow - 2;
    int dots = 0;
    for (int x = left; x <= right; x += 2) {
        dots += (grab.pixel(x, top) == text) + (grab.pixel(x, bottom) == text);
    }
    for (int y = top; y <= bottom; y += 2) {
        dots += (grab.pixel(left, y) == text) + (grab.pixel(right, y) == text);
    }
    return dots;
}

void TestImageListBox::Focus() {
    box_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(box_));
    box_->setFocus();
    QVERIFY(box_->hasFocus());
}

void TestImageListBox::currentRowIsOutlinedWhileTheListHasTheFocus() {
    const int width = box_->viewport()->width();
    const int fullOutline = 2 * ((width - 2 - 37) / 2 + 1) + 2 * ((kRow - 3) / 2 + 1);
    box_->SetItemIndex(1);
    box_->clearFocus();
    for (int row = 0; row < 3; ++row) {
        QCOMPARE(OutlineDots(Grab(), row), 0);  // no focus: no outline
    }

    Focus();
    QImage grab = Grab();
    QCOMPARE(OutlineDots(grab, 1), fullOutline);
    QCOMPARE(OutlineDots(grab, 0), 0);
    QCOMPARE(OutlineDots(grab, 2), 0);
    // Between the dots, and between the outline and the picture's frame, the row shows through.
    QCOMPARE(grab.pixel(38, kRow + 1), kSilver);
    QCOMPARE(grab.pixel(36, kRow + 10), kSilver);

    // The outline follows the current row, selected or not.
    QTest::keyClick(box_, Qt::Key_Down);
    box_->selectionModel()->setCurrentIndex(box_->model()->index(0, 0),
                                            QItemSelectionModel::NoUpdate);
    grab = Grab();
    QCOMPARE(box_->ItemIndex(), 2);
    QCOMPARE(OutlineDots(grab, 0), fullOutline);
    QCOMPARE(OutlineDots(grab, 2), 0);

    box_->clearFocus();
    QCOMPARE(OutlineDots(Grab(), 0), 0);
}

void TestImageListBox::enterSelectsTheCurrentRowAndIsReported_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("selected");  // before the key
    QTest::addColumn<int>("current");
    QTest::newRow("Return on the selected row")
        << int(Qt::Key_Return) << Qt::KeyboardModifiers() << 1 << 1;
    QTest::newRow("keypad Enter on the selected row")
        << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier) << 2 << 2;
    QTest::newRow("Return on a row only current")
        << int(Qt::Key_Return) << Qt::KeyboardModifiers() << -1 << 2;
    QTest::newRow("keypad Enter on a row only current")
        << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier) << 0 << 1;
}

void TestImageListBox::enterSelectsTheCurrentRowAndIsReported() {
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, selected);
    QFETCH(int, current);
    box_->SetItemIndex(selected);
    box_->selectionModel()->setCurrentIndex(box_->model()->index(current, 0),
                                            QItemSelectionModel::NoUpdate);
    Focus();
    QSignalSpy entered(box_, &TImageListBox::EnterPressed);
    QSignalSpy doubleClicked(box_, &TImageListBox::DoubleClicked);
    QTest::keyClick(box_, Qt::Key(key), modifiers);
    QCOMPARE(entered.size(), 1);
    QCOMPARE(doubleClicked.size(), 0);
    QCOMPARE(box_->ItemIndex(), current);
    QCOMPARE(box_->selectedItems().size(), 1);
}

QTEST_MAIN(TestImageListBox)
#include "test_imagelistbox.moc"
