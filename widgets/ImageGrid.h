#pragma once

#include <QListWidget>

namespace lodeforge {

class TImageList;

// Every entry at once as a grid of pictures from an image list, filled row by row and wrapping
// at the widget's width, on a silver background. An entry's name is its tool tip and what
// assistive tools read; the picture alone shows. The selected entry's picture sits on the
// highlight colour, framed as a raised button; while the grid has the focus, the current entry is
// outlined by a dotted rectangle.
class TImageGrid : public QListWidget {
    Q_OBJECT
  public:
    explicit TImageGrid(QWidget* parent = nullptr);

    static constexpr int CellPadding = 4;  // around a picture in its cell

    // The list the entries take their pictures from; not owned, may be null.
    void SetImages(const TImageList* images);
    const TImageList* Images() const { return FImages; }
    void AddItem(const QString& name, int imageIndex);

    // The selected entry, or -1 when none is selected. Setting it raises no Chosen.
    int ItemIndex() const;
    void SetItemIndex(int index);

    // The side of a cell: a picture and its padding.
    QSize CellSize() const;
    // The grid's size with `columns` entries a row, every entry shown, frame included.
    QSize SizeFor(int columns) const;
    // Room for every entry in rows of Columns (below) entries.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    static constexpr int Columns = 6;

    // Repaints the entries now (e.g. after the pictures were replaced).
    void Refresh();

  signals:
    // The user chose entry `index` (a click, or the keys moving the selection).
    void Chosen(int index);
    // A left double click on an entry, after it was chosen.
    void DoubleClicked();
    // Enter or the keypad's Enter, after the current entry has become the selected one.
    void EnterPressed();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;

  private:
    void UpdateScrollBar(const QSize& size);

    const TImageList* FImages = nullptr;
    bool FSetting = false;  // the program sets the selection: no Chosen
};

}  // namespace lodeforge
