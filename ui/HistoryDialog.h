#pragma once

#include <QDialog>
#include <optional>

class QPushButton;
class QTreeWidget;

namespace lodeforge {

class TChangeHistory;

// Edit > History...: the changes the history holds, newest first, each with what it was, how
// many cells it changed and when. Choosing one (Return to It, a double click or Enter) ends the
// dialog with that entry; the window then returns the level to the state right after it.
class TfrmHistory : public QDialog {
    Q_OBJECT
  public:
    TfrmHistory(QWidget* owner, const TChangeHistory& history);

    // The chosen entry, counted from the newest (0), once the dialog was accepted.
    std::optional<int> Chosen() const { return FChosen; }

    void btnReturnClick();

    QTreeWidget* lvHistory;
    QPushButton* btnReturn;
    QPushButton* btnClose;

  private:
    std::optional<int> FChosen;
};

}  // namespace lodeforge
