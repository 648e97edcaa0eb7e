/*
 * Runs the image grid widget in a shown window and checks its layout, painted pixels, names and
 * input signals. Qt Test calls init and cleanup around each test slot, so every test starts with a
 * fresh 34-entry grid at its size hint and with nothing chosen. Positions come from the grid's own
 * item rectangles, and colours are read from a grab of its viewport.
 */
#include <QAccessible>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "TestPictures.h"
#include "widgets/ImageGrid.h"
#include "widgets/ImageList.h"

using lodeforge::TImageGrid;
using lodeforge::TImageList;

namespace {

constexpr QRgb kSilver = 0xFFC0C0C0;
constexpr int kEntries = 34;

// Gives each index its own colour, so a pixel tells which picture was drawn: index 0 is (0, 255,
// 100), index 33 is (231, 24, 100). Indices above 36 would push the channels out of range.
QImage Picture(int index) {
    QImage picture(32, 32, QImage::Format_ARGB32);
    picture.fill(qRgb(7 * index, 255 - 7 * index, 100));
    return picture;
}

}  // namespace

class TestImageGrid : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();
    void everyEntryShowsAtOnceAtItsSizeHint();
    void narrowerItWrapsIntoMoreRows();
    void namesAreToolTipsAndAccessibleNames();
    void aClickChoosesAndSettingChoosesSilently();
    void doubleClickAndEnterAreReported();

  private:
    QPoint CentreOf(int index) const { return grid_->visualItemRect(grid_->item(index)).center(); }

    TImageList* images_ = nullptr;
    TImageGrid* grid_ = nullptr;
};

void TestImageGrid::init() {
    images_ = new TImageList(32, 32);
    for (int i = 0; i < kEntries; ++i) {
        images_->Add(Picture(i));
    }
    grid_ = new TImageGrid;
    grid_->SetImages(images_);
    for (int i = 0; i < kEntries; ++i) {
        // Pictures are assigned in reverse, entry 0 showing picture 33, so a grid that drew
        // pictures by entry number would fail the pixel check.
        grid_->AddItem(QStringLiteral("Tile %1").arg(i), kEntries - 1 - i);
    }
    grid_->resize(grid_->sizeHint());
    grid_->show();
    QVERIFY(QTest::qWaitForWindowExposed(grid_));
}

void TestImageGrid::cleanup() {
    // Neither object has a parent, so both are deleted here, the grid before the list it was
    // given.
    delete grid_;
    delete images_;
}

// Six entries a row, six rows, no scroll bar: every entry is wholly in view and shows its own
// picture, centred in its cell on silver.
void TestImageGrid::everyEntryShowsAtOnceAtItsSizeHint() {
    const QSize cell = grid_->CellSize();
    QCOMPARE(cell, QSize(40, 40));
    QCOMPARE(grid_->sizeHint(), grid_->SizeFor(6));
    QVERIFY(!grid_->verticalScrollBar()->isVisible());
    const QImage grab = grid_->viewport()->grab().toImage();
    KeepTestPicture(grab, QStringLiteral("grid"));
    for (int i = 0; i < kEntries; ++i) {
        const QRect rect = grid_->visualItemRect(grid_->item(i));
        // Entry 33, for example, is in column 3 of row 5, at (120, 200).
        QCOMPARE(rect, QRect(QPoint(i % 6 * cell.width(), i / 6 * cell.height()), cell));
        QVERIFY(grid_->viewport()->rect().contains(rect));
        // A 32 px picture centred in a 40 px cell leaves a 4 px margin, so cell pixel (20, 20) is
        // picture pixel (16, 16), while (1, 1) below lies in the margin.
        QCOMPARE(grab.pixel(rect.topLeft() + QPoint(4 + 16, 4 + 16)),
                 Picture(kEntries - 1 - i).pixel(16, 16));
        QCOMPARE(grab.pixel(rect.topLeft() + QPoint(1, 1)), kSilver);
    }
}

void TestImageGrid::narrowerItWrapsIntoMoreRows() {
    grid_->resize(grid_->SizeFor(4));
    QTest::qWait(0);
    // At four a row, entry 4 opens the second row. The check is retried because the new layout may
    // come only after events are processed.
    QTRY_COMPARE(grid_->visualItemRect(grid_->item(4)).topLeft(), QPoint(0, 40));
    grid_->resize(grid_->SizeFor(17));
    QTRY_COMPARE(grid_->visualItemRect(grid_->item(17)).topLeft(), QPoint(0, 40));
    // Two rows of 17 hold all 34 entries, so entry 33 ends the second.
    QVERIFY(grid_->viewport()->rect().contains(grid_->visualItemRect(grid_->item(33))));
}

void TestImageGrid::namesAreToolTipsAndAccessibleNames() {
    QCOMPARE(grid_->item(5)->toolTip(), QStringLiteral("Tile 5"));
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(grid_);
    QVERIFY(list != nullptr);
    QAccessibleInterface* cell = list->child(5);
    QVERIFY(cell != nullptr);
    QCOMPARE(cell->text(QAccessible::Name), QStringLiteral("Tile 5"));
}

void TestImageGrid::aClickChoosesAndSettingChoosesSilently() {
    QSignalSpy chosen(grid_, &TImageGrid::Chosen);
    QCOMPARE(grid_->ItemIndex(), -1);
    QTest::mouseClick(grid_->viewport(), Qt::LeftButton, {}, CentreOf(8));
    QCOMPARE(grid_->ItemIndex(), 8);
    QCOMPARE(chosen.count(), 1);
    // Taking the signal out empties the spy, so the next count covers only the Ctrl+click and the
    // Right key together.
    QCOMPARE(chosen.takeFirst().at(0).toInt(), 8);
    // A Ctrl+click keeps it chosen.
    QTest::mouseClick(grid_->viewport(), Qt::LeftButton, Qt::ControlModifier, CentreOf(8));
    QCOMPARE(grid_->ItemIndex(), 8);
    // The keys move it, as the user's choice.
    grid_->setFocus();
    QTest::keyClick(grid_, Qt::Key_Right);
    QCOMPARE(grid_->ItemIndex(), 9);
    QCOMPARE(chosen.count(), 1);
    chosen.clear();
    grid_->SetItemIndex(20);
    QCOMPARE(grid_->ItemIndex(), 20);
    grid_->SetItemIndex(-1);
    QCOMPARE(grid_->ItemIndex(), -1);
    QCOMPARE(chosen.count(), 0);
    // The selected picture sits on the highlight colour.
    grid_->SetItemIndex(0);
    const QImage grab = grid_->viewport()->grab().toImage();
    // Three pixels below the cell's top is still margin, where the picture doesn't cover the
    // background.
    QCOMPARE(grab.pixel(CentreOf(0).x(), grid_->visualItemRect(grid_->item(0)).top() + 3),
             grid_->palette().color(QPalette::Highlight).rgb());
}

void TestImageGrid::doubleClickAndEnterAreReported() {
    QSignalSpy doubled(grid_, &TImageGrid::DoubleClicked);
    QSignalSpy entered(grid_, &TImageGrid::EnterPressed);
    QTest::mouseDClick(grid_->viewport(), Qt::LeftButton, {}, CentreOf(3));
    QCOMPARE(doubled.count(), 1);
    QCOMPARE(grid_->ItemIndex(), 3);
    // Below the last row, on no entry: nothing to place.
    QTest::mouseDClick(grid_->viewport(), Qt::LeftButton, {}, CentreOf(33) + QPoint(45, 0));
    // Entry 33 is in column 3, so 45 px right of its centre is column 4, empty in the last row.
    QCOMPARE(doubled.count(), 1);
    grid_->setFocus();
    // Down moves one row of six, from entry 3 to 9.
    QTest::keyClick(grid_, Qt::Key_Down);
    QTest::keyClick(grid_, Qt::Key_Return);
    QCOMPARE(entered.count(), 1);
    QCOMPARE(grid_->ItemIndex(), 9);
}

QTEST_MAIN(TestImageGrid)
#include "test_imagegrid.moc"
