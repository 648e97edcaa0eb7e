#pragma once

#include <QWidget>

class QPushButton;
class QTreeWidget;

namespace lodeforge {

class TLevelConflicts;

// View > Conflicts: a tool window listing the conflicts git's merge left in the level, each
// header line and rectangle of cells with what base, ours and theirs hold there and the side
// taken, with buttons to take ours or theirs at the chosen conflict or at all. It shows the
// conflicts it is given (ShowConflicts) and reports what is asked; the editor does the work.
class TfrmConflicts : public QWidget {
    Q_OBJECT
  public:
    explicit TfrmConflicts(QWidget* owner);

    void ShowConflicts(const TLevelConflicts& conflicts);
    // The chosen conflict's row, -1 for none.
    int Chosen() const;
    void Choose(int item);

    QTreeWidget* lvConflicts;
    QPushButton* btnTakeOurs;
    QPushButton* btnTakeTheirs;
    QPushButton* btnTakeAllOurs;
    QPushButton* btnTakeAllTheirs;
    QPushButton* btnPrevious;
    QPushButton* btnNext;

  signals:
    void ConflictChosen(int item);
    void TakeOurs(int item);  // -1: at every conflict
    void TakeTheirs(int item);
    void Step(int direction);  // +1 the next unresolved conflict, -1 the previous
    void Closed();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void ShowButtons();
    bool FShowing = false;  // the list is being filled: its changes are no choices
};

}  // namespace lodeforge
