/*
 * Fills a list once, in the constructor, from the history it is given, and keeps no reference to
 * that history. Rows are added in the history's own order from the newest and the list is not
 * sorted, so a row's index is also the entry's index. btnReturnClick relies on this when it stores
 * the answer before accepting; Close rejects and leaves FChosen without a value.
 */
#include "ui/HistoryDialog.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <chrono>

#include "document/ChangeHistory.h"
#include "ui/FormFont.h"
#include "widgets/ItemViewAccessible.h"

namespace lodeforge {

namespace {

// Local time of day, without a date. The cast is needed because the clock's tick may be finer than
// the milliseconds Qt takes: 3,723,456 ms after the epoch shows as 01:02:03 where local time is
// UTC.
QString TimeOf(std::chrono::system_clock::time_point when) {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(ms))
        .toString(QStringLiteral("HH:mm:ss"));
}

}  // namespace

TfrmHistory::TfrmHistory(QWidget* owner, const TChangeHistory& history)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint) {
    setWindowTitle(QStringLiteral("History"));
    setFont(FormFont());
    resize(460, 400);

    lvHistory = new QTreeWidget(this);
    lvHistory->setAccessibleName(QStringLiteral("History"));
    ReadCurrentItemOnFocus(*lvHistory);
    lvHistory->setRootIsDecorated(false);
    lvHistory->setUniformRowHeights(true);
    lvHistory->setAllColumnsShowFocus(true);
    lvHistory->setHeaderLabels(
        {QStringLiteral("Change"), QStringLiteral("Cells"), QStringLiteral("Time")});
    for (int index = 0; index < history.Count(); ++index) {
        const THistoryEntry& entry = history.Newest(index);
        // Constructing the item with the tree as its parent appends it as the last row and gives
        // the tree ownership.
        auto* item = new QTreeWidgetItem(lvHistory);
        item->setText(0, QString::fromStdString(entry.What));
        item->setText(1, QString::number(entry.CellsChanged));
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        item->setText(2, TimeOf(entry.When));
        if (index == 0) {
            item->setToolTip(0, QStringLiteral("The level as it is now"));
        }
    }
    // A tree's last column stretches by default; turned off, the spare width goes to the Change
    // column instead of Time.
    lvHistory->header()->setStretchLastSection(false);
    lvHistory->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    lvHistory->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    lvHistory->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    // Return to It then has an entry from the start; with an empty history no item is current and
    // btnReturnClick leaves the dialog open.
    if (lvHistory->topLevelItemCount() > 0) {
        lvHistory->setCurrentItem(lvHistory->topLevelItem(0));
    }

    btnReturn = new QPushButton(QStringLiteral("Return to It"), this);
    btnReturn->setDefault(true);
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    connect(btnReturn, &QPushButton::clicked, this, [this] { btnReturnClick(); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // A double click or Enter on an entry chooses it.
    connect(lvHistory, &QTreeWidget::itemActivated, this, [this] { btnReturnClick(); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnReturn);
    buttons->addWidget(btnClose);
    auto* column = new QVBoxLayout(this);
    column->addWidget(lvHistory, 1);
    column->addLayout(buttons);
    lvHistory->setFocus();
}

void TfrmHistory::btnReturnClick() {
    const QTreeWidgetItem* item = lvHistory->currentItem();
    if (item == nullptr) {
        return;
    }
    // The cast only satisfies the parameter type; the item is looked up, not changed.
    FChosen = lvHistory->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(item));
    accept();
}

}  // namespace lodeforge
