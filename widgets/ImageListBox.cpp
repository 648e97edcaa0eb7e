/*
 * Shows a list of picture-and-text rows that the delegate paints itself, asking its list box for
 * the image list at every measurement and paint. AddItem keeps a picture number with each row, and
 * paint hands that number to the image list. The selected row and the current row are separate
 * states: selection drives the highlight and the frame, while the focus state draws the dotted
 * outline. Enter brings the two together before it is signalled, and selection commands pass
 * through MovingSelection so that a user's key or click cannot empty the selection.
 */
#include "widgets/ImageListBox.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include "widgets/ImageList.h"

namespace lodeforge {

namespace {

// Written by AddItem and read back in paint; both must use the same role.
constexpr int ImageRole = Qt::UserRole;
constexpr int ImageLeft = 2;    // the picture's distance from the row's left edge
constexpr int TextGap = 6;      // between the picture's frame and the text
constexpr int TextPadding = 2;  // around the text inside its highlight

// Paints a row: the picture with its mask, then the text; the selected row gets its text
// highlighted and its picture framed as a raised button.
class TImageRowDelegate : public QStyledItemDelegate {
  public:
    explicit TImageRowDelegate(TImageListBox* box) : QStyledItemDelegate(box), FBox(box) {}

    // The width follows the text but the height is fixed. With a picture 32 wide and text 50 wide,
    // the row is 2 + 32 + 6 + 50 + 4 = 94 wide.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QString text = index.data(Qt::DisplayRole).toString();
        return {TextLeft() + option.fontMetrics.horizontalAdvance(text) + 2 * TextPadding,
                TImageListBox::RowHeight};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const QRect row = option.rect;
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette& palette = option.palette;

        const TImageList* images = FBox->Images();
        if (images) {
            // Centres the picture vertically. A picture 32 high in a row of 36 starts 2 px down,
            // so the frame 2 px outside it exactly fills the row's height; a taller picture would
            // push the frame past the row.
            const QPoint at(row.left() + ImageLeft,
                            row.top() + (row.height() - images->Height()) / 2);
            images->DrawMasked(*painter, at, index.data(ImageRole).toInt());
            if (selected) {
                // One pixel 2 px outside the picture: light top and left, dark bottom and right.
                const QRect frame(at - QPoint(2, 2),
                                  QSize(images->Width() + 4, images->Height() + 4));
                // The dark strips are painted after the light ones, so they own the top right and
                // bottom left corners where the strips overlap.
                painter->fillRect(frame.left(), frame.top(), frame.width(), 1,
                                  palette.color(QPalette::Light));
                painter->fillRect(frame.left(), frame.top(), 1, frame.height(),
                                  palette.color(QPalette::Light));
                painter->fillRect(frame.left(), frame.bottom(), frame.width(), 1,
                                  palette.color(QPalette::Shadow));
                painter->fillRect(frame.right(), frame.top(), 1, frame.height(),
                                  palette.color(QPalette::Shadow));
            }
        }

        const QString text = index.data(Qt::DisplayRole).toString();
        const QFontMetrics& metrics = option.fontMetrics;
        QRect textBox(row.left() + TextLeft(), row.top() + (row.height() - metrics.height()) / 2,
                      metrics.horizontalAdvance(text) + 2 * TextPadding, metrics.height());
        painter->setFont(option.font);
        if (selected) {
            painter->fillRect(textBox, palette.color(QPalette::Highlight));
            painter->setPen(palette.color(QPalette::HighlightedText));
        } else {
            painter->setPen(palette.color(QPalette::Text));
        }
        painter->drawText(textBox.adjusted(TextPadding, 0, -TextPadding, 0),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);

        if (option.state & QStyle::State_HasFocus) {
            PaintFocusRect(*painter, FocusRect(row), palette.color(QPalette::Text));
        }
    }

    // Where the current row's dotted outline runs: around the text part of the row, clear of
    // the picture's frame.
    QRect FocusRect(const QRect& row) const {
        // Starts 3 px left of the text. The frame's right edge is 5 px left of the text, which
        // leaves one clear column between them.
        return QRect(QPoint(row.left() + TextLeft() - TextGap / 2, row.top() + 1),
                     QPoint(row.right() - 1, row.bottom() - 1));
    }

  private:
    // Every other pixel of the rectangle's edge, as a dotted focus outline.
    static void PaintFocusRect(QPainter& painter, const QRect& rect, const QColor& colour) {
        for (int x = rect.left(); x <= rect.right(); x += 2) {
            painter.fillRect(x, rect.top(), 1, 1, colour);
            painter.fillRect(x, rect.bottom(), 1, 1, colour);
        }
        for (int y = rect.top(); y <= rect.bottom(); y += 2) {
            painter.fillRect(rect.left(), y, 1, 1, colour);
            painter.fillRect(rect.right(), y, 1, 1, colour);
        }
    }

    // Shared by measuring, painting and the outline so that they agree. Without an image list the
    // picture counts as 0 wide and the text starts at 8.
    int TextLeft() const {
        const int imageWidth = FBox->Images() ? FBox->Images()->Width() : 0;
        return ImageLeft + imageWidth + TextGap;
    }

    TImageListBox* FBox;
};

}  // namespace

TImageListBox::TImageListBox(QWidget* parent) : QListWidget(parent) {
    setItemDelegate(new TImageRowDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setFont(QFont("Verdana", 10));
    QPalette silver = palette();
    silver.setColor(QPalette::Base, QColor(192, 192, 192));
    setPalette(silver);
}

void TImageListBox::SetImages(const TImageList* images) {
    FImages = images;
    scheduleDelayedItemsLayout();  // the text starts after the picture
}

void TImageListBox::AddItem(const QString& text, int imageIndex) {
    // Constructing the item with the list as parent appends it and gives the list ownership.
    auto* item = new QListWidgetItem(text, this);
    item->setData(ImageRole, imageIndex);
}

int TImageListBox::ItemIndex() const {
    const QList<QListWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? -1 : row(selected.first());
}

void TImageListBox::SetItemIndex(int index) {
    if (index >= 0 && index < count()) {
        setCurrentRow(index);
    } else {
        // Any index out of range ends here. Current row and selection are kept separately, so both
        // are cleared.
        setCurrentRow(-1);
        clearSelection();
    }
}

void TImageListBox::Refresh() {
    // The rows are drawn on the viewport, and repaint draws before returning instead of queuing an
    // update.
    viewport()->repaint();
}

void TImageListBox::mouseDoubleClickEvent(QMouseEvent* event) {
    QListWidget::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton) {
        emit DoubleClicked();
    }
}

void TImageListBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        QListWidget::keyPressEvent(event);
        return;
    }
    // Enter acts on the row the outline shows, as a double click on it would.
    if (currentRow() >= 0 && currentRow() != ItemIndex()) {
        // Selecting before the signal lets a handler read the outlined row from ItemIndex(). With
        // no current row the signal is still raised, and the selection stays as it was.
        SetItemIndex(currentRow());
    }
    event->accept();
    emit EnterPressed();
}

QItemSelectionModel::SelectionFlags TImageListBox::selectionCommand(const QModelIndex& index,
                                                                    const QEvent* event) const {
    return MovingSelection(QListWidget::selectionCommand(index, event));
}

QItemSelectionModel::SelectionFlags MovingSelection(QItemSelectionModel::SelectionFlags command) {
    // Either flag is enough. Ctrl+click on the selected row asks for Deselect and gets
    // ClearAndSelect, so the row stays selected; other commands, NoUpdate among them, pass
    // unchanged.
    if (command & (QItemSelectionModel::Deselect | QItemSelectionModel::Toggle)) {
        return QItemSelectionModel::ClearAndSelect;
    }
    return command;
}

}  // namespace lodeforge
