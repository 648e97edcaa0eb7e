#pragma once

#include <QListWidget>

namespace lodeforge {

class TImageList;

// A list of rows, each a picture from an image list followed by a line of text, on a silver
// background. The selected row shows its text highlighted and its picture framed as a raised
// button. While the list has the focus, the current row is outlined by a dotted rectangle.
class TImageListBox : public QListWidget {
    Q_OBJECT
  public:
    explicit TImageListBox(QWidget* parent = nullptr);

    static constexpr int RowHeight = 36;

    // The list the rows take their pictures from; not owned, may be null.
    void SetImages(const TImageList* images);
    const TImageList* Images() const { return FImages; }
    void AddItem(const QString& text, int imageIndex);

    // The selected row, or -1 when none is selected.
    int ItemIndex() const;
    void SetItemIndex(int index);

    // Repaints the rows now (e.g. after the pictures were replaced).
    void Refresh();

  signals:
    // A left double click anywhere in the list, on a row or not.
    void DoubleClicked();
    // Enter or the keypad's Enter, after the current row has become the selected one.
    void EnterPressed();

  protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;

  private:
    const TImageList* FImages = nullptr;
};

// A list's selection command with deselecting and toggling (Ctrl+click, Ctrl+Space) made into
// selecting: the user can move the selection of a chooser, never take it away.
QItemSelectionModel::SelectionFlags MovingSelection(QItemSelectionModel::SelectionFlags command);

}  // namespace lodeforge
