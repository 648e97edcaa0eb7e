// What the widgets tell assistive tools: what a window says through its announcer (a selection,
// a clamp, a chosen entry), the grid's headers, a size field's range, a chooser's value. Qt
// sends the events themselves only while a tool listens: tests/accessibility hears them through
// AT-SPI (pyatspi) and Orca.
#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

#include "widgets/Announcer.h"
#include "widgets/ChooserAccessible.h"
#include "widgets/DrawGrid.h"
#include "widgets/DrawGridAccessible.h"
#include "widgets/SpinEdit.h"

using lodeforge::TAnnouncer;
using lodeforge::TDrawGrid;
using lodeforge::TGridRect;
using lodeforge::TSpinEdit;

class TestAccessibleEvents : public QObject {
    Q_OBJECT
  private slots:
    void init() {
        window_ = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window_.get());
        grid_ = new TDrawGrid(window_.get());
        grid_->SetColCount(40);
        grid_->SetRowCount(40);
        grid_->SetOnCellName(
            [](int col, int row) { return QStringLiteral("%1.%2").arg(col).arg(row); });
        layout->addWidget(grid_);
        width_ = new TSpinEdit(window_.get());
        width_->SetMinValue(20);
        width_->SetMaxValue(1000);
        width_->SetValue(40);
        width_->setAccessibleName(QStringLiteral("Width"));
        layout->addWidget(width_);
        chooser_ = new QComboBox(window_.get());
        chooser_->addItems({QStringLiteral("Terrain 1"), QStringLiteral("Terrain 2")});
        chooser_->setAccessibleName(QStringLiteral("Terrain Type"));
        lodeforge::MakeChooserAccessible(*chooser_);
        layout->addWidget(chooser_);
        window_->resize(400, 400);
        window_->show();
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    }
    void cleanup() { window_.reset(); }

    // The announcer says the last of what it is given in one turn of the event loop, once, as
    // a notification named by the text.
    void theAnnouncerSaysTheLastTextOfATurnOnce() {
        TAnnouncer& announcer = TAnnouncer::Of(*grid_);
        QCOMPARE(&TAnnouncer::Of(*width_), &announcer);  // one for the window
        QAccessibleInterface* notification = announcer.Interface();
        QCOMPARE(notification->role(), QAccessible::Notification);
        QCOMPARE(notification->parent(), QAccessible::queryAccessibleInterface(window_.get()));
        announcer.Say(QStringLiteral("Place: Wooden Crate, 6 cells"));
        announcer.Say(QStringLiteral("Replaced: 6 cells changed"));
        announcer.Say(QString());        // nothing to say
        QCOMPARE(announcer.Count(), 0);  // not before the turn is over
        QTRY_COMPARE(announcer.Count(), 1);
        QCOMPARE(announcer.Said(), QStringLiteral("Replaced: 6 cells changed"));
        QCOMPARE(notification->text(QAccessible::Name), announcer.Said());
        // The same text again is said again.
        announcer.Say(QStringLiteral("Replaced: 6 cells changed"));
        QTRY_COMPARE(announcer.Count(), 2);
    }

    // A selection of more than one cell is said with its size and corners.
    void aSelectionIsSaid() {
        QAccessibleTableInterface* table =
            QAccessible::queryAccessibleInterface(grid_)->tableInterface();
        QAccessibleInterface* entering = table->cellAt(4, 3);
        grid_->SetSelection(TGridRect{1, 3, 3, 4});
        QVERIFY(entering->state().selected);
        TAnnouncer& announcer = TAnnouncer::Of(*grid_);
        QTRY_COMPARE(announcer.Said(),
                     QStringLiteral("3 by 2 selected, Column 1, Row 3 to Column 3, Row 4"));
        // Back to one cell: nothing more is said (the current cell is read as it moves).
        const int said = announcer.Count();
        grid_->SetSelection(TGridRect{20, 20, 20, 20});
        QTest::qWait(1);
        QCOMPARE(announcer.Count(), said);
    }

    // The headers count from 0, as the status bar does.
    void theHeadersAreNamedAsTheStatusBarCounts() {
        QAccessibleTableInterface* table =
            QAccessible::queryAccessibleInterface(grid_)->tableInterface();
        QAccessibleTableCellInterface* cell = table->cellAt(5, 3)->tableCellInterface();
        const QList<QAccessibleInterface*> columns = cell->columnHeaderCells();
        const QList<QAccessibleInterface*> rows = cell->rowHeaderCells();
        QCOMPARE(columns.size(), 1);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(columns[0]->role(), QAccessible::ColumnHeader);
        QCOMPARE(columns[0]->text(QAccessible::Name), QStringLiteral("Column 3"));
        QCOMPARE(rows[0]->role(), QAccessible::RowHeader);
        QCOMPARE(rows[0]->text(QAccessible::Name), QStringLiteral("Row 5"));
        QCOMPARE(table->cellAt(6, 3)->tableCellInterface()->columnHeaderCells()[0], columns[0]);
    }

    // A size field exposes its range and value, and a clamp on leaving it is said.
    void aSizeFieldHasItsRangeAndSaysAClamp() {
        QAccessibleInterface* field = QAccessible::queryAccessibleInterface(width_);
        QVERIFY(field->valueInterface() != nullptr);
        QCOMPARE(field->valueInterface()->minimumValue().toInt(), 20);
        QCOMPARE(field->valueInterface()->maximumValue().toInt(), 1000);
        QCOMPARE(field->valueInterface()->currentValue().toInt(), 40);
        width_->setFocus();
        QTRY_VERIFY(width_->hasFocus());
        width_->LineEdit()->selectAll();
        QTest::keyClick(width_->LineEdit(), Qt::Key_5);
        QCOMPARE(width_->Text(), QStringLiteral("5"));
        QCOMPARE(field->valueInterface()->currentValue().toInt(), 5);
        chooser_->setFocus();  // leaving the field clamps it
        QCOMPARE(width_->Text(), QStringLiteral("20"));
        QTRY_COMPARE(TAnnouncer::Of(*width_).Said(), QStringLiteral("Width set to 20"));
        // A value within the range leaves nothing to say.
        const int said = TAnnouncer::Of(*width_).Count();
        width_->SetValue(30);
        width_->Settle();
        QTest::qWait(1);
        QCOMPARE(TAnnouncer::Of(*width_).Count(), said);
    }

    // A chooser holds its entry as its value and its text; choosing an entry while it has the
    // focus says it, a choice made by the program does not.
    void aChooserHasItsEntryAsValueAndSaysTheChoice() {
        QAccessibleInterface* chooser = QAccessible::queryAccessibleInterface(chooser_);
        QCOMPARE(chooser->role(), QAccessible::ComboBox);
        QCOMPARE(chooser->text(QAccessible::Name), QStringLiteral("Terrain Type"));
        QCOMPARE(chooser->text(QAccessible::Value), QStringLiteral("Terrain 1"));
        QVERIFY(chooser->textInterface() != nullptr);
        QCOMPARE(chooser->textInterface()->text(0, chooser->textInterface()->characterCount()),
                 QStringLiteral("Terrain 1"));
        TAnnouncer& announcer = TAnnouncer::Of(*chooser_);
        chooser_->setCurrentIndex(1);
        QTest::qWait(1);
        QCOMPARE(announcer.Count(), 0);
        chooser_->setFocus();
        QTRY_VERIFY(chooser_->hasFocus());
        QTest::keyClick(chooser_, Qt::Key_Up);
        QCOMPARE(chooser_->currentIndex(), 0);
        QTRY_COMPARE(announcer.Said(), QStringLiteral("Terrain 1"));
        QCOMPARE(chooser->textInterface()->text(0, 9), QStringLiteral("Terrain 1"));
    }

  private:
    std::unique_ptr<QWidget> window_;
    TDrawGrid* grid_ = nullptr;
    TSpinEdit* width_ = nullptr;
    QComboBox* chooser_ = nullptr;
};

QTEST_MAIN(TestAccessibleEvents)
#include "test_accessible_events.moc"
