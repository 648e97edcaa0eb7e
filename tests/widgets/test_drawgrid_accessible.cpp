// The grid as assistive tools see it through Qt's accessibility interfaces: a table of cells made
// on demand, named by the grid's handler, with the selection and the focus of the grid. How the
// focus follows the keys is reported only while a tool listens: tests/accessibility walks the
// editor through AT-SPI for that.
#include <QAccessible>
#include <QTest>

#include "widgets/DrawGrid.h"

using lodeforge::TDrawGrid;
using lodeforge::TGridRect;

class TestDrawGridAccessible : public QObject {
    Q_OBJECT
  private slots:
    void init() {
        grid_ = std::make_unique<TDrawGrid>();
        grid_->SetColCount(1000);
        grid_->SetRowCount(1000);
        grid_->SetOnCellName(
            [](int col, int row) { return QStringLiteral("tile %1.%2").arg(col).arg(row); });
        grid_->resize(300, 200);
        grid_->show();
        grid_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(grid_.get()));
        grid_->clearFocus();  // the tests give it the focus
        QTRY_VERIFY(!grid_->hasFocus());
    }
    void cleanup() { grid_.reset(); }

    void theGridIsATableOfItsCells() {
        QAccessibleInterface* table = QAccessible::queryAccessibleInterface(grid_.get());
        QVERIFY(table != nullptr);
        QCOMPARE(table->role(), QAccessible::Table);
        QVERIFY(table->tableInterface() != nullptr);
        QCOMPARE(table->tableInterface()->columnCount(), 1000);
        QCOMPARE(table->tableInterface()->rowCount(), 1000);
        QCOMPARE(table->childCount(), 1000 * 1000);
        // Children in rows from the top: child 1002 is column 2 of row 1.
        QAccessibleInterface* cell = table->child(1002);
        QVERIFY(cell != nullptr);
        QCOMPARE(cell, table->tableInterface()->cellAt(1, 2));
        QCOMPARE(cell->role(), QAccessible::Cell);
        QCOMPARE(cell->text(QAccessible::Name), QStringLiteral("tile 2.1"));
        QCOMPARE(cell->text(QAccessible::Description), QStringLiteral("Column 2, Row 1"));
        QCOMPARE(cell->tableCellInterface()->columnIndex(), 2);
        QCOMPARE(cell->tableCellInterface()->rowIndex(), 1);
        QCOMPARE(cell->parent(), table);
        QCOMPARE(table->indexOfChild(cell), 1002);
        // The same object each time it is asked for; none for a cell past the counts.
        QCOMPARE(table->tableInterface()->cellAt(1, 2), cell);
        QCOMPARE(table->tableInterface()->cellAt(1000, 0), nullptr);
        // At its place on the screen.
        const QRect place = cell->rect();
        QCOMPARE(place.size(), QSize(32, 32));
        QCOMPARE(table->childAt(place.center().x(), place.center().y()), cell);
    }

    void cellsShowTheSelectionAndTheCurrentCellIsFocused() {
        QAccessibleInterface* table = QAccessible::queryAccessibleInterface(grid_.get());
        grid_->SetSelection(TGridRect{1, 1, 3, 2});
        const auto cell = [&](int col, int row) {
            return table->tableInterface()->cellAt(row, col);
        };
        QVERIFY(cell(1, 1)->state().selected);
        QVERIFY(cell(3, 2)->state().selected);
        QVERIFY(!cell(4, 2)->state().selected);
        QVERIFY(!cell(0, 0)->state().selected);
        QCOMPARE(table->tableInterface()->selectedCellCount(), 6);
        QCOMPARE(table->tableInterface()->selectedCells().size(), 6);
        // Focused while the grid has the focus: the current cell, the selection's bottom right.
        QVERIFY(!cell(3, 2)->state().focused);
        grid_->setFocus();
        QTRY_VERIFY(grid_->hasFocus());
        QVERIFY(cell(3, 2)->state().focused);
        QVERIFY(!cell(1, 1)->state().focused);
        QCOMPARE(table->focusChild(), cell(3, 2));
    }

    // A grid of a million cells makes objects only for the cells asked for.
    void cellsAreMadeOnlyWhenAskedFor() {
        QAccessibleInterface* table = QAccessible::queryAccessibleInterface(grid_.get());
        const QAccessible::Id first = QAccessible::uniqueId(table->tableInterface()->cellAt(5, 5));
        QAccessibleInterface* next = table->tableInterface()->cellAt(6, 5);
        // Ids are handed out one after another: nothing was made between the two.
        QCOMPARE(QAccessible::uniqueId(next), first + 1);
    }

  private:
    std::unique_ptr<TDrawGrid> grid_;
};

QTEST_MAIN(TestDrawGridAccessible)
#include "test_drawgrid_accessible.moc"
