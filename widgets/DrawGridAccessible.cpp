/*
 * Presents a TDrawGrid to assistive tools as a table and reports its changes to them.
 * MakeAccessible installs the factory through which Qt gets a grid's table object, and attaches a
 * reporter that turns the grid's focus and selection signals into accessibility events. The table
 * makes cell and header objects on demand, registers them with QAccessible and keeps their ids in
 * two maps. Change reports go only to cells already in the map, so unread cells cost nothing.
 * Counts, selection and names are read from the grid at each call, and only the last reported
 * selection and current cell are remembered.
 */
#include "widgets/DrawGridAccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <map>
#include <utility>

#include "widgets/Announcer.h"
#include "widgets/DrawGrid.h"

namespace lodeforge {

namespace {

class TDrawGridAccessible;

// A column's or a row's header, named as the window's status bar counts: "Column 0", "Row 0".
class THeaderAccessible : public QAccessibleInterface {
  public:
    THeaderAccessible(TDrawGrid* grid, QAccessible::Role role, int index)
        : FGrid(grid), FRole(role), FIndex(index) {}

    // Only the upper bound is tested, as Header() refuses a negative index. A header whose column
    // or row was removed turns invalid but stays registered, and is valid again if the grid grows
    // back past it.
    bool isValid() const override {
        return FGrid && FIndex < (FRole == QAccessible::ColumnHeader ? FGrid->ColCount()
                                                                     : FGrid->RowCount());
    }
    // With no QObject behind it, the header is known to QAccessible only by the id it gets when
    // registered.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return FGrid ? FGrid->window()->windowHandle() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    // Looked up at each call instead of stored, so a grid that is gone yields nullptr and not a
    // dangling table.
    QAccessibleInterface* parent() const override {
        return FGrid ? QAccessible::queryAccessibleInterface(FGrid.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text kind) const override {
        if (kind != QAccessible::Name) {
            return {};
        }
        return (FRole == QAccessible::ColumnHeader ? QStringLiteral("Column %1")
                                                   : QStringLiteral("Row %1"))
            .arg(FIndex);
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override { return {}; }
    QAccessible::Role role() const override { return FRole; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.invalid = !isValid();
        state.readOnly = true;
        return state;
    }

  private:
    QPointer<TDrawGrid> FGrid;
    QAccessible::Role FRole;
    int FIndex;
};

// The header objects of the grid's accessible table, made on first ask.
QAccessibleInterface* HeaderOf(TDrawGrid* grid, QAccessible::Role role, int index);

// One cell of a grid. It names no widget of its own; it asks the grid for what it shows.
class TDrawGridCellAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface {
  public:
    // Takes the column first, while cellAt() of the table interface takes the row first.
    TDrawGridCellAccessible(TDrawGrid* grid, int col, int row)
        : FGrid(grid), FCol(col), FRow(row) {}

    // Every method that reads the grid's contents checks this first: a tool may hold the cell
    // after the grid has shrunk or been destroyed.
    bool isValid() const override {
        return FGrid && FCol < FGrid->ColCount() && FRow < FGrid->RowCount();
    }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return FGrid ? FGrid->window()->windowHandle() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        return FGrid ? QAccessible::queryAccessibleInterface(FGrid.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QString text(QAccessible::Text kind) const override {
        if (!isValid()) {
            return {};
        }
        if (kind == QAccessible::Name) {
            // The handler may be unset, and then the cell has an empty name; its description still
            // tells where it is.
            const TDrawGrid::TCellNameHandler& name = FGrid->OnCellName();
            return name ? name(FCol, FRow) : QString();
        }
        if (kind == QAccessible::Description) {
            return QStringLiteral("Column %1, Row %2").arg(FCol).arg(FRow);
        }
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        if (!isValid()) {
            return {};
        }
        // A null rectangle means that the cell is not in view; state() reads it the same way.
        const QRect inView = FGrid->CellRect(FCol, FRow);
        if (inView.isNull()) {
            return {};
        }
        // CellRect() counts from the viewport's corner, tools from the screen's: with the viewport
        // at (100, 200), a cell at (32, 16) is reported at (132, 216).
        return QRect(FGrid->viewport()->mapToGlobal(inView.topLeft()), inView.size());
    }
    QAccessible::Role role() const override { return QAccessible::Cell; }
    QAccessible::State state() const override {
        QAccessible::State state;
        // Returns before the lines below, which use FGrid unchecked.
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        state.selectable = true;
        state.focusable = true;
        state.selected = isSelected();
        // The same condition as the table's focusChild(), so that both name one focused cell, and
        // none while the grid lacks the focus.
        state.focused = FGrid->hasFocus() && FGrid->Col() == FCol && FGrid->Row() == FRow;
        state.active = state.focused;
        if (FGrid->CellRect(FCol, FRow).isNull()) {
            state.invisible = true;
            state.offscreen = true;
        }
        return state;
    }
    // The cast picks the second base class, whose address differs from that of `this`; a plain
    // `this` returned as void* would be read as the wrong type. indexOfChild() of the table relies
    // on this answer too.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TableCellInterface) {
            return static_cast<QAccessibleTableCellInterface*>(this);
        }
        return nullptr;
    }

    // Both ends of the selection belong to it: with columns 1 to 3 and rows 3 to 4, the cell at
    // column 3, row 4 is selected and the one at column 4, row 4 is not.
    bool isSelected() const override {
        if (!isValid()) {
            return false;
        }
        const TGridRect selection = FGrid->Selection();
        return FCol >= selection.Left && FCol <= selection.Right && FRow >= selection.Top &&
               FRow <= selection.Bottom;
    }
    QList<QAccessibleInterface*> columnHeaderCells() const override {
        QAccessibleInterface* header =
            isValid() ? HeaderOf(FGrid.data(), QAccessible::ColumnHeader, FCol) : nullptr;
        // A missing header gives an empty list, never a list holding nullptr.
        return header != nullptr ? QList<QAccessibleInterface*>{header}
                                 : QList<QAccessibleInterface*>{};
    }
    QList<QAccessibleInterface*> rowHeaderCells() const override {
        QAccessibleInterface* header =
            isValid() ? HeaderOf(FGrid.data(), QAccessible::RowHeader, FRow) : nullptr;
        return header != nullptr ? QList<QAccessibleInterface*>{header}
                                 : QList<QAccessibleInterface*>{};
    }
    int columnIndex() const override { return FCol; }
    int rowIndex() const override { return FRow; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

  private:
    QPointer<TDrawGrid> FGrid;
    int FCol;
    int FRow;
};

// The grid: a table of ColCount() x RowCount() cells, the children in rows from the top, each
// row from the left. The scroll bars are left out: the table is what a tool reads.
class TDrawGridAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
  public:
    explicit TDrawGridAccessible(TDrawGrid* grid) : QAccessibleWidget(grid, QAccessible::Table) {}
    ~TDrawGridAccessible() override {
        // The cells and headers have no QObject whose end would remove them from QAccessible's
        // registry, so the table, which registered them, deletes them by id.
        for (const auto& [cell, id] : FCells) {
            QAccessible::deleteAccessibleInterface(id);
        }
        for (const auto& [header, id] : FHeaders) {
            QAccessible::deleteAccessibleInterface(id);
        }
    }

    // A column's (ColumnHeader) or a row's (RowHeader) header, made on the first ask.
    QAccessibleInterface* Header(QAccessible::Role role, int index) const {
        const int count =
            role == QAccessible::ColumnHeader ? Grid()->ColCount() : Grid()->RowCount();
        // Refused before the map is touched, so an index outside the grid leaves no entry behind.
        if (index < 0 || index >= count) {
            return nullptr;
        }
        // One lookup both finds and inserts. The empty id is a placeholder, replaced below when
        // the entry is new; registering hands the object to QAccessible, so the map keeps the id
        // and not the pointer.
        const auto [at, made] = FHeaders.try_emplace({role, index}, QAccessible::Id{});
        if (made) {
            at->second = QAccessible::registerAccessibleInterface(
                new THeaderAccessible(Grid(), role, index));
        }
        return QAccessible::accessibleInterface(at->second);
    }

    // Each made cell of `cells` reports its name changed.
    void CellsChanged(const TGridRect& cells) const {
        const auto report = [](QAccessible::Id id) {
            QAccessibleEvent changed(QAccessible::accessibleInterface(id),
                                     QAccessible::NameChanged);
            QAccessible::updateAccessibility(&changed);
        };
        // Takes the cheaper walk. With 500 made cells, a change of 2 by 2 (4 < 500) looks up its
        // columns, while one of 100 by 100 (10000) runs through the 500 made cells. The product is
        // taken in 64 bits, as 50000 by 50000 would overflow an int.
        if (static_cast<long long>(cells.Width()) * cells.Height() <
            static_cast<long long>(FCells.size())) {
            for (int col = std::max(cells.Left, 0); col <= cells.Right; ++col) {
                // The map is ordered by column, then row, so the made cells of one column stand
                // together from the top down. For column 2, rows 3 to 5, the walk starts at the
                // first key not below {2, 3} and ends at a key such as {2, 6} or {3, 0}.
                for (auto at = FCells.lower_bound({col, std::max(cells.Top, 0)});
                     at != FCells.end() && at->first.first == col &&
                     at->first.second <= cells.Bottom;
                     ++at) {
                    report(at->second);
                }
            }
            return;
        }
        for (const auto& [cell, id] : FCells) {
            if (cells.Contains(cell.first, cell.second)) {
                report(id);
            }
        }
    }

    // Each made cell that entered or left the selection (`before` to `after`) reports its
    // selected state.
    void SelectionMoved(const TGridRect& before, const TGridRect& after) const {
        // The work grows with the made cells, not with the size of the selection. When columns 1
        // to 3 become 2 to 4 in the same rows, made cells of column 1 report a removal, those of
        // column 4 an addition, and columns 2 and 3 nothing.
        for (const auto& [cell, id] : FCells) {
            const bool was = before.Contains(cell.first, cell.second);
            const bool is = after.Contains(cell.first, cell.second);
            if (was != is) {
                QAccessibleEvent changed(
                    QAccessible::accessibleInterface(id),
                    is ? QAccessible::SelectionAdd : QAccessible::SelectionRemove);
                QAccessible::updateAccessibility(&changed);
            }
        }
    }

    // The downcast holds because the constructor takes nothing but a TDrawGrid.
    TDrawGrid* Grid() const { return static_cast<TDrawGrid*>(widget()); }

    // The cell's object, made on the first ask and kept while the grid lives.
    QAccessibleInterface* Cell(int col, int row) const {
        // The single gate for all callers: childAt(), focusChild() and child() may pass positions
        // outside the grid and get nullptr, and no object is made for them.
        if (col < 0 || row < 0 || col >= Grid()->ColCount() || row >= Grid()->RowCount()) {
            return nullptr;
        }
        const auto [at, made] = FCells.try_emplace({col, row}, QAccessible::Id{});
        if (made) {
            at->second = QAccessible::registerAccessibleInterface(
                new TDrawGridCellAccessible(Grid(), col, row));
        }
        return QAccessible::accessibleInterface(at->second);
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TableInterface) {
            return static_cast<QAccessibleTableInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }

    // Headers are not counted; a tool reaches them through a cell's header lists.
    int childCount() const override { return Grid()->ColCount() * Grid()->RowCount(); }
    QAccessibleInterface* child(int index) const override {
        const int cols = Grid()->ColCount();
        // Row by row: with 10 columns, index 23 is column 3, row 2. indexOfChild() must stay its
        // inverse: 2 * 10 + 3 = 23.
        return index < 0 ? nullptr : Cell(index % cols, index / cols);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        // Headers fail the role test and cells of another grid the parent test, so neither gets an
        // index that belongs to a cell here.
        if (child == nullptr || child->role() != QAccessible::Cell || child->parent() != this) {
            return -1;
        }
        const auto* cell = const_cast<QAccessibleInterface*>(child)->tableCellInterface();
        return cell == nullptr ? -1 : cell->rowIndex() * Grid()->ColCount() + cell->columnIndex();
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        const QPoint at = Grid()->viewport()->mapFromGlobal(QPoint(x, y));
        // Must come before the division, which rounds towards zero: a point 5 px left of the
        // viewport would otherwise count as its first column.
        if (!Grid()->viewport()->rect().contains(at)) {
            return nullptr;
        }
        // With LeftCol() 10 and a pitch of 16, x = 40 in the viewport is column 10 + 2 = 12. A
        // point beyond the last column or row gives an index that Cell() refuses.
        return Cell(Grid()->LeftCol() + at.x() / Grid()->Pitch(),
                    Grid()->TopRow() + at.y() / Grid()->Pitch());
    }
    QAccessibleInterface* focusChild() const override {
        return Grid()->hasFocus() ? Cell(Grid()->Col(), Grid()->Row()) : nullptr;
    }

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    // The interface passes the row first, Cell() takes the column first.
    QAccessibleInterface* cellAt(int row, int column) const override { return Cell(column, row); }
    int columnCount() const override { return Grid()->ColCount(); }
    int rowCount() const override { return Grid()->RowCount(); }
    QString columnDescription(int column) const override {
        return QStringLiteral("Column %1").arg(column);
    }
    QString rowDescription(int row) const override { return QStringLiteral("Row %1").arg(row); }

    // The selection within the counts.
    TGridRect Selected() const {
        // In a grid of 8 columns, a selection of columns 2 to 9 becomes 2 to 7. One lying wholly
        // past the edge ends with Right below Left, which the loops over it treat as empty.
        TGridRect selection = Grid()->Selection();
        selection.Right = std::min(selection.Right, Grid()->ColCount() - 1);
        selection.Bottom = std::min(selection.Bottom, Grid()->RowCount() - 1);
        return selection;
    }
    int selectedCellCount() const override {
        const TGridRect selection = Selected();
        // Each side is raised to 0 on its own: two negative sides would multiply to a positive
        // count.
        return std::max(0, selection.Width()) * std::max(0, selection.Height());
    }
    // A tool asking for the selected cells of a large selection gets the first of them: a
    // screen reader reads the count, and a list of a million objects would help no one.
    QList<QAccessibleInterface*> selectedCells() const override {
        constexpr int Listed = 1000;
        QList<QAccessibleInterface*> cells;
        const TGridRect selection = Selected();
        // Both loops test the limit, so the list can end within a row: a selection 300 wide gives
        // three full rows and 100 cells of the fourth. selectedCellCount() still tells the whole
        // number.
        for (int row = selection.Top; row <= selection.Bottom && cells.size() < Listed; ++row) {
            for (int col = selection.Left; col <= selection.Right && cells.size() < Listed; ++col) {
                cells << Cell(col, row);
            }
        }
        return cells;
    }
    // A column counts as selected only when the selection spans all its rows; one cell less and it
    // is not.
    bool isColumnSelected(int column) const override {
        const TGridRect selection = Selected();
        return selection.Top == 0 && selection.Bottom == Grid()->RowCount() - 1 &&
               column >= selection.Left && column <= selection.Right;
    }
    bool isRowSelected(int row) const override {
        const TGridRect selection = Selected();
        return selection.Left == 0 && selection.Right == Grid()->ColCount() - 1 &&
               row >= selection.Top && row <= selection.Bottom;
    }
    QList<int> selectedColumns() const override {
        QList<int> columns;
        // The test on the rows comes out the same for each column of the selection, so a selection
        // of partial height stops at the first column and the list is empty.
        for (int col = Selected().Left; col <= Selected().Right && isColumnSelected(col); ++col) {
            columns << col;
        }
        return columns;
    }
    QList<int> selectedRows() const override {
        QList<int> rows;
        for (int row = Selected().Top; row <= Selected().Bottom && isRowSelected(row); ++row) {
            rows << row;
        }
        return rows;
    }
    int selectedColumnCount() const override { return static_cast<int>(selectedColumns().size()); }
    int selectedRowCount() const override { return static_cast<int>(selectedRows().size()); }
    // The selection is the user's, made with the mouse and the keys.
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent*) override {}

  private:
    // Mutable because the const lookups add entries on first ask. CellsChanged() needs the key
    // order of column, then row.
    mutable std::map<std::pair<int, int>, QAccessible::Id> FCells;
    mutable std::map<std::pair<QAccessible::Role, int>, QAccessible::Id> FHeaders;
};

QAccessibleInterface* HeaderOf(TDrawGrid* grid, QAccessible::Role role, int index) {
    // The cast gives nullptr both when there is no interface and when it is of another class, so
    // one test covers both.
    auto* table = dynamic_cast<TDrawGridAccessible*>(QAccessible::queryAccessibleInterface(grid));
    return table != nullptr ? table->Header(role, index) : nullptr;
}

// Qt asks with the class names up the inheritance chain, so a class derived from TDrawGrid is
// matched by its base's name. Returning nullptr leaves the object to the other factories.
QAccessibleInterface* DrawGridFactory(const QString& className, QObject* object) {
    if (className == QLatin1String(TDrawGrid::staticMetaObject.className()) && object != nullptr &&
        object->isWidgetType()) {
        return new TDrawGridAccessible(static_cast<TDrawGrid*>(object));
    }
    return nullptr;
}

// Tells the tools of the grid's focus and selection changes, while any tool listens.
class TDrawGridReporter : public QObject {
  public:
    // A child of the grid, so it is deleted with it. FSelection starts as the present selection,
    // giving the first signal something to compare with.
    explicit TDrawGridReporter(TDrawGrid& grid)
        : QObject(&grid), FGrid(grid), FSelection(grid.Selection()) {
        grid.installEventFilter(this);
        connect(&grid, &TDrawGrid::SelectionChanged, this, [this] {
            const TGridRect before = FSelection;
            FSelection = FGrid.Selection();
            // The signal may come with the selection unchanged; then nothing is reported or
            // spoken.
            if (FSelection == before) {
                return;
            }
            if (auto* table = dynamic_cast<TDrawGridAccessible*>(
                    QAccessible::queryAccessibleInterface(&FGrid))) {
                table->SelectionMoved(before, FSelection);
            }
            QAccessibleEvent within(&FGrid, QAccessible::SelectionWithin);
            QAccessible::updateAccessibility(&within);
            // Extending a selection can leave the current cell in place; comparing with FReported
            // keeps the tool from hearing the same focus again.
            if (FGrid.hasFocus() && QPoint(FGrid.Col(), FGrid.Row()) != FReported) {
                ReportCurrentCell();
            }
            // A single cell is left to the focus report; from two cells on, the extent is spoken
            // as well.
            if (FSelection.Width() > 1 || FSelection.Height() > 1) {
                TAnnouncer::Of(FGrid).Say(SelectionSpoken(FSelection));
            }
        });
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Qt reports the grid itself as focused once its focus-in is handled; the current cell
        // is reported after that, so the tool ends on the cell.
        if (watched == &FGrid && event->type() == QEvent::FocusIn && QAccessible::isActive()) {
            // A delay of 0 runs once control is back in the event loop. The focus may have moved
            // on by then, hence the second check, and `this` as context drops the call if the
            // reporter is gone. FReported is not compared here, so coming back to the same cell
            // reports it again.
            QTimer::singleShot(0, this, [this] {
                if (FGrid.hasFocus()) {
                    ReportCurrentCell();
                }
            });
        }
        // The filter only watches: returning true would keep the event from the grid.
        return false;
    }

  private:
    void ReportCurrentCell() {
        auto* table =
            dynamic_cast<TDrawGridAccessible*>(QAccessible::queryAccessibleInterface(&FGrid));
        if (table == nullptr) {
            return;
        }
        // Noted before the event is sent, so a later selection change compares with this cell.
        FReported = QPoint(FGrid.Col(), FGrid.Row());
        if (QAccessibleInterface* cell = table->Cell(FGrid.Col(), FGrid.Row())) {
            QAccessibleEvent focus(cell, QAccessible::Focus);
            QAccessible::updateAccessibility(&focus);
        }
    }

    TDrawGrid& FGrid;
    // No cell has this position, so the first current cell differs from it and is reported.
    QPoint FReported{-1, -1};
    TGridRect FSelection;  // as last reported
};

}  // namespace

void MakeAccessible(TDrawGrid& grid) {
    // A static local is initialised once, so later grids do not install the factory again.
    static const bool Installed = [] {
        QAccessible::installFactory(DrawGridFactory);
        return true;
    }();
    (void)Installed;
    // Owned by the grid through its QObject parent. Each call adds a reporter, so a second call
    // for the same grid would report each change twice.
    new TDrawGridReporter(grid);
}

// Asking for the interface may create the table object; with no cells made yet, it then reports
// nothing.
void ReportCellsChanged(TDrawGrid& grid, const TGridRect& cells) {
    if (auto* table =
            dynamic_cast<TDrawGridAccessible*>(QAccessible::queryAccessibleInterface(&grid))) {
        table->CellsChanged(cells);
    }
}

QString SelectionSpoken(const TGridRect& selection) {
    // Columns 1 to 3 and rows 3 to 4 give "3 by 2 selected, Column 1, Row 3 to Column 3, Row 4".
    // Each arg() fills the lowest marker left, so the calls must keep the order of the numbers.
    return QStringLiteral("%1 by %2 selected, Column %3, Row %4 to Column %5, Row %6")
        .arg(selection.Width())
        .arg(selection.Height())
        .arg(selection.Left)
        .arg(selection.Top)
        .arg(selection.Right)
        .arg(selection.Bottom);
}

}  // namespace lodeforge
