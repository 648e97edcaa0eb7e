#include "widgets/ImageGrid.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>

#include "widgets/ImageList.h"
#include "widgets/ImageListBox.h"

namespace lodeforge {

namespace {

constexpr int ImageRole = Qt::UserRole;
// The list view wraps an entry that would end on the last pixel of the row: a row of n entries
// takes a pixel more than their cells.
constexpr int WrapSlack = 1;

// Paints an entry: its picture with its mask; the selected one on the highlight colour with a
// raised frame 2 px outside the picture; the current one, while the grid has the focus, with a
// dotted outline just inside its cell.
class TImageCellDelegate : public QStyledItemDelegate {
  public:
    explicit TImageCellDelegate(TImageGrid* grid) : QStyledItemDelegate(grid), FGrid(grid) {}

    QSize sizeHint(const QStyleOptionViewItem& /*option*/,
                   const QModelIndex& /*index*/) const override {
        return FGrid->CellSize();
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const QRect cell = option.rect;
        const QPalette& palette = option.palette;
        const TImageList* images = FGrid->Images();
        if (images == nullptr) {
            return;
        }
        const QPoint at(cell.left() + (cell.width() - images->Width()) / 2,
                        cell.top() + (cell.height() - images->Height()) / 2);
        if (option.state & QStyle::State_Selected) {
            const QRect frame(at - QPoint(2, 2), QSize(images->Width() + 4, images->Height() + 4));
            painter->fillRect(frame, palette.color(QPalette::Highlight));
            painter->fillRect(frame.left(), frame.top(), frame.width(), 1,
                              palette.color(QPalette::Light));
            painter->fillRect(frame.left(), frame.top(), 1, frame.height(),
                              palette.color(QPalette::Light));
            painter->fillRect(frame.left(), frame.bottom(), frame.width(), 1,
                              palette.color(QPalette::Shadow));
            painter->fillRect(frame.right(), frame.top(), 1, frame.height(),
                              palette.color(QPalette::Shadow));
        }
        images->DrawMasked(*painter, at, index.data(ImageRole).toInt());
        if (option.state & QStyle::State_HasFocus) {
            const QRect outline = cell.adjusted(0, 0, -1, -1);
            const QColor colour = palette.color(QPalette::Text);
            for (int x = outline.left(); x <= outline.right(); x += 2) {
                painter->fillRect(x, outline.top(), 1, 1, colour);
                painter->fillRect(x, outline.bottom(), 1, 1, colour);
            }
            for (int y = outline.top(); y <= outline.bottom(); y += 2) {
                painter->fillRect(outline.left(), y, 1, 1, colour);
                painter->fillRect(outline.right(), y, 1, 1, colour);
            }
        }
    }

  private:
    TImageGrid* FGrid;
};

}  // namespace

TImageGrid::TImageGrid(QWidget* parent) : QListWidget(parent) {
    setItemDelegate(new TImageCellDelegate(this));
    setViewMode(QListView::IconMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setDragEnabled(false);
    setSpacing(0);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette silver = palette();
    silver.setColor(QPalette::Base, QColor(192, 192, 192));
    setPalette(silver);
    connect(this, &QListWidget::itemSelectionChanged, this, [this] {
        if (!FSetting && ItemIndex() >= 0) {
            emit Chosen(ItemIndex());
        }
    });
}

void TImageGrid::SetImages(const TImageList* images) {
    FImages = images;
    setGridSize(CellSize());
    scheduleDelayedItemsLayout();
    updateGeometry();
}

void TImageGrid::AddItem(const QString& name, int imageIndex) {
    auto* item = new QListWidgetItem(name, this);
    item->setData(ImageRole, imageIndex);
    item->setToolTip(name);
    item->setData(Qt::AccessibleTextRole, name);
    UpdateScrollBar(size());
    updateGeometry();
}

int TImageGrid::ItemIndex() const {
    const QList<QListWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? -1 : row(selected.first());
}

void TImageGrid::SetItemIndex(int index) {
    const QScopedValueRollback setting(FSetting, true);
    if (index >= 0 && index < count()) {
        setCurrentRow(index);
        scrollToItem(item(index));
    } else {
        setCurrentRow(-1);
        clearSelection();
    }
}

QSize TImageGrid::CellSize() const {
    const int width = FImages != nullptr ? FImages->Width() : 32;
    const int height = FImages != nullptr ? FImages->Height() : 32;
    return {width + 2 * CellPadding, height + 2 * CellPadding};
}

QSize TImageGrid::SizeFor(int columns) const {
    columns = std::max(columns, 1);
    const int rows = std::max(1, (count() + columns - 1) / columns);
    const QSize cell = CellSize();
    const int frame = 2 * frameWidth();
    return {columns * cell.width() + frame + WrapSlack, rows * cell.height() + frame};
}

QSize TImageGrid::sizeHint() const {
    return SizeFor(Columns);
}

// Narrower than its hint it keeps every entry in view by growing taller, which the dock leaves
// to its own size; as small as one cell it scrolls.
QSize TImageGrid::minimumSizeHint() const {
    const QSize cell = CellSize();
    const int frame = 2 * frameWidth();
    return {cell.width() + frame + 1, cell.height() + frame};
}

void TImageGrid::Refresh() {
    viewport()->repaint();
}

// A press beside the entries (past the last of them) leaves the choice as it is.
void TImageGrid::mousePressEvent(QMouseEvent* event) {
    if (itemAt(event->position().toPoint()) == nullptr) {
        event->accept();
        return;
    }
    QListWidget::mousePressEvent(event);
}

void TImageGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    if (itemAt(event->position().toPoint()) == nullptr) {
        event->accept();
        return;
    }
    QListWidget::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton) {
        // The entry double-clicked is the chosen one, whatever the press before chose.
        const QModelIndex index = indexAt(event->position().toPoint());
        if (index.row() != ItemIndex()) {
            setCurrentRow(index.row());
        }
        emit DoubleClicked();
    }
}

// Laid out with a scroll bar, the entries would wrap one fewer a row and so need it: while
// every entry fits the whole width, there is none.
// (The event may be the viewport's, which the scroll bar narrows: the whole widget counts.)
void TImageGrid::resizeEvent(QResizeEvent* event) {
    UpdateScrollBar(size());
    QListWidget::resizeEvent(event);
}

void TImageGrid::UpdateScrollBar(const QSize& size) {
    const QSize cell = CellSize();
    const int frame = 2 * frameWidth();
    const int columns = std::max(1, (size.width() - frame - WrapSlack) / cell.width());
    const int rows = (count() + columns - 1) / columns;
    setVerticalScrollBarPolicy(rows * cell.height() <= size.height() - frame
                                   ? Qt::ScrollBarAlwaysOff
                                   : Qt::ScrollBarAsNeeded);
}

void TImageGrid::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        QListWidget::keyPressEvent(event);
        return;
    }
    if (currentRow() >= 0 && currentRow() != ItemIndex()) {
        setCurrentRow(currentRow());
    }
    event->accept();
    emit EnterPressed();
}

QItemSelectionModel::SelectionFlags TImageGrid::selectionCommand(const QModelIndex& index,
                                                                 const QEvent* event) const {
    return MovingSelection(QListWidget::selectionCommand(index, event));
}

}  // namespace lodeforge
