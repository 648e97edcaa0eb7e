/*
 * Builds the conflicts list and its buttons, and turns clicks into signals. ShowConflicts writes
 * item i into row i, so a row number is also the conflict's index, and that is what Chosen returns
 * and the signals carry. Each row keeps a flag in its first column telling whether a side can
 * still be taken; ShowButtons reads only these flags. While FShowing is set, changes of the
 * current row update the buttons but are not reported as the user's choice.
 */
#include "ui/ConflictsWindow.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "editing/LevelConflicts.h"
#include "ui/FormFont.h"
#include "ui/MapTitleText.h"

namespace lodeforge {

namespace {

// Used as column numbers, so the order must match the header labels set in the constructor.
enum TColumn { ColumnWhere, ColumnBase, ColumnOurs, ColumnTheirs, ColumnTaken };

// No side taken gives an empty text, which leaves the Taken column blank.
QString SideName(TConflictSide side) {
    switch (side) {
        case TConflictSide::Ours:
            return QStringLiteral("ours");
        case TConflictSide::Theirs:
            return QStringLiteral("theirs");
        case TConflictSide::None:
            break;
    }
    return {};
}

}  // namespace

TfrmConflicts::TfrmConflicts(QWidget* owner) : QWidget(owner, Qt::Tool) {
    setObjectName(QStringLiteral("frmConflicts"));
    setWindowTitle(QStringLiteral("Conflicts"));
    setFont(FormFont());
    resize(620, 320);
    lvConflicts = new QTreeWidget(this);
    lvConflicts->setObjectName(QStringLiteral("lvConflicts"));
    lvConflicts->setRootIsDecorated(false);
    lvConflicts->setUniformRowHeights(true);
    lvConflicts->setAllColumnsShowFocus(true);
    lvConflicts->setHeaderLabels({QStringLiteral("Conflict"), QStringLiteral("Base"),
                                  QStringLiteral("Ours"), QStringLiteral("Theirs"),
                                  QStringLiteral("Taken")});
    lvConflicts->header()->setSectionResizeMode(ColumnWhere, QHeaderView::Stretch);
    // A tree's last section stretches by default; turned off, all spare width goes to the first
    // column, which holds the longest text.
    lvConflicts->header()->setStretchLastSection(false);
    const auto button = [this](const QString& caption, const char* name) {
        auto* made = new QPushButton(caption, this);
        made->setObjectName(QString::fromLatin1(name));
        made->setAutoDefault(false);
        return made;
    };
    btnPrevious = button(QStringLiteral("Previous"), "btnPrevious");
    btnNext = button(QStringLiteral("Next"), "btnNext");
    btnTakeOurs = button(QStringLiteral("Take Ours"), "btnTakeOurs");
    btnTakeTheirs = button(QStringLiteral("Take Theirs"), "btnTakeTheirs");
    btnTakeAllOurs = button(QStringLiteral("Take All Ours"), "btnTakeAllOurs");
    btnTakeAllTheirs = button(QStringLiteral("Take All Theirs"), "btnTakeAllTheirs");
    auto* buttons = new QHBoxLayout;
    for (QPushButton* each :
         {btnPrevious, btnNext, btnTakeOurs, btnTakeTheirs, btnTakeAllOurs, btnTakeAllTheirs}) {
        buttons->addWidget(each);
    }
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 4);
    column->addWidget(lvConflicts);
    column->addLayout(buttons);

    // Also runs when code moves the current row or removes it. The buttons must follow in every
    // case, but only a real row chosen outside a refill is reported.
    connect(lvConflicts, &QTreeWidget::currentItemChanged, this, [this] {
        ShowButtons();
        if (!FShowing && Chosen() >= 0) {
            emit ConflictChosen(Chosen());
        }
    });
    connect(btnPrevious, &QPushButton::clicked, this, [this] { emit Step(-1); });
    connect(btnNext, &QPushButton::clicked, this, [this] { emit Step(1); });
    // The button is enabled only on an open conflict, so Chosen() is a real row here and cannot be
    // mistaken for the -1 that means all.
    connect(btnTakeOurs, &QPushButton::clicked, this, [this] { emit TakeOurs(Chosen()); });
    connect(btnTakeTheirs, &QPushButton::clicked, this, [this] { emit TakeTheirs(Chosen()); });
    connect(btnTakeAllOurs, &QPushButton::clicked, this, [this] { emit TakeOurs(-1); });
    connect(btnTakeAllTheirs, &QPushButton::clicked, this, [this] { emit TakeTheirs(-1); });
    ShowButtons();
}

// Rows are reused instead of cleared. With five rows and three items, rows 4 and 3 are deleted and
// 0 to 2 rewritten; with two rows and four items, rows 2 and 3 are added.
void TfrmConflicts::ShowConflicts(const TLevelConflicts& conflicts) {
    FShowing = true;
    // Read before rows are removed, since deleting the current one makes Qt pick another.
    const int chosen = Chosen();
    const auto& items = conflicts.Items();
    while (lvConflicts->topLevelItemCount() > static_cast<int>(items.size())) {
        // takeTopLevelItem hands the row to the caller, who must delete it.
        delete lvConflicts->takeTopLevelItem(lvConflicts->topLevelItemCount() - 1);
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        QTreeWidgetItem* row = lvConflicts->topLevelItem(static_cast<int>(i));
        if (row == nullptr) {
            // Made with the tree as parent, the row is appended and owned by it, so it lands at
            // index i.
            row = new QTreeWidgetItem(lvConflicts);
        }
        const TConflictItem& item = items[i];
        // The title's bytes are the characters the editor shows for them.
        const auto text = [&item](const std::string& value) {
            return item.Kind == TConflictItem::TKind::Header && item.HeaderLine == 0
                       ? QStringLiteral("\"%1\"").arg(TextOfBytes(value))
                       : QString::fromStdString(value);
        };
        row->setText(ColumnWhere, QString::fromStdString(item.Where) +
                                      (item.Why.empty() ? QString()
                                                        : QStringLiteral(": ") +
                                                              QString::fromStdString(item.Why)));
        row->setToolTip(ColumnWhere, row->text(ColumnWhere));
        row->setText(ColumnBase, text(item.Base));
        row->setText(ColumnOurs, text(item.Ours));
        row->setText(ColumnTheirs, text(item.Theirs));
        row->setText(ColumnTaken, SideName(item.Taken));
        // The flag ShowButtons reads: true only while the conflict can be taken and no side has
        // been.
        row->setData(ColumnWhere, Qt::UserRole,
                     item.Takeable() && item.Taken == TConflictSide::None);
    }
    // Restored by position, not by conflict. A chosen row 4 in a list now three rows long is not
    // restored.
    if (chosen >= 0 && chosen < lvConflicts->topLevelItemCount()) {
        lvConflicts->setCurrentItem(lvConflicts->topLevelItem(chosen));
    }
    FShowing = false;
    // Needed even when the current row stays the same: its flag may have changed, and no signal
    // tells of that.
    ShowButtons();
}

int TfrmConflicts::Chosen() const {
    QTreeWidgetItem* current = lvConflicts->currentItem();
    return current == nullptr ? -1 : lvConflicts->indexOfTopLevelItem(current);
}

// Moves the choice from code without sending ConflictChosen back; the buttons still follow through
// the list's signal.
void TfrmConflicts::Choose(int item) {
    FShowing = true;
    lvConflicts->setCurrentItem(lvConflicts->topLevelItem(item));
    FShowing = false;
}

// The single buttons depend on the current row, the "All" buttons on any row. With flags false,
// true, false and the first row chosen, Take Ours is disabled and Take All Ours enabled.
void TfrmConflicts::ShowButtons() {
    QTreeWidgetItem* current = lvConflicts->currentItem();
    const bool open = current != nullptr && current->data(ColumnWhere, Qt::UserRole).toBool();
    btnTakeOurs->setEnabled(open);
    btnTakeTheirs->setEnabled(open);
    bool any = false;
    for (int i = 0; i < lvConflicts->topLevelItemCount(); ++i) {
        any = any || lvConflicts->topLevelItem(i)->data(ColumnWhere, Qt::UserRole).toBool();
    }
    btnTakeAllOurs->setEnabled(any);
    btnTakeAllTheirs->setEnabled(any);
}

void TfrmConflicts::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    emit Closed();
}

}  // namespace lodeforge
