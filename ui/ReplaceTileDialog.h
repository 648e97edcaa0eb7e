#pragma once

#include <QDialog>

class QComboBox;
class QPushButton;
class QRadioButton;

namespace lodeforge {

class TImageList;

// Edit > Replace Tile...: which tile (or empty) to replace by which (or empty), in the
// selection or the whole level. The choosers list "empty" first, then the palette in order.
class TfrmReplaceTile : public QDialog {
    Q_OBJECT
  public:
    // Opens with `from` and `to` chosen (palette positions, -1 for empty) and the selection as
    // the area when `inSelection`, the whole level otherwise.
    TfrmReplaceTile(QWidget* owner, const TImageList& tiles, int from, int to, bool inSelection);

    // What the choosers and the area buttons hold now.
    int From() const;
    int To() const;
    bool WholeLevel() const;

    QComboBox* cbFrom;
    QComboBox* cbTo;
    QRadioButton* rbSelection;
    QRadioButton* rbWholeLevel;
    QPushButton* btnReplace;
    QPushButton* btnCancel;
};

}  // namespace lodeforge
