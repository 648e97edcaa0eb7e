/*
 * Shows the entries a callback supplies and hands back the path of the one opened. Reload keeps
 * FEntries and the list's rows in the same order, so the current row indexes both, and ShowChoice
 * matches the buttons to the selection. Discarding calls the second callback, then reloads.
 */
#include "ui/KeptLevels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

#include "ui/ErrorHandler.h"
#include "widgets/ItemViewAccessible.h"

namespace lodeforge {

TfrmKeptLevels::TfrmKeptLevels(QWidget* owner, const QString& caption, const QString& none,
                               std::function<std::vector<TEntry>()> list,
                               std::function<void(const QString& path)> discard)
    : QDialog(owner), FList(std::move(list)), FDiscard(std::move(discard)) {
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    lbNone = new QLabel(none, this);
    layout->addWidget(lbNone);
    lbLevels = new QListWidget(this);
    lbLevels->setAccessibleName(caption);
    ReadCurrentItemOnFocus(*lbLevels);
    lbLevels->setMinimumSize(460, 220);
    layout->addWidget(lbLevels);
    auto* buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    buttons->addStretch(1);
    btnOpen = new QPushButton(QStringLiteral("Open"), this);
    btnOpen->setDefault(true);
    buttons->addWidget(btnOpen);
    connect(btnOpen, &QPushButton::clicked, this, Guarded([this] { btnOpenClick(); }));
    // Tests the member, since the parameter has been moved from. Without a callback btnDiscard
    // stays null, which ShowChoice checks for.
    if (FDiscard) {
        btnDiscard = new QPushButton(QStringLiteral("Discard"), this);
        buttons->addWidget(btnDiscard);
        connect(btnDiscard, &QPushButton::clicked, this, Guarded([this] { btnDiscardClick(); }));
    }
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    buttons->addWidget(btnClose);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(lbLevels, &QListWidget::currentRowChanged, this, [this] { ShowChoice(); });
    connect(lbLevels, &QListWidget::itemActivated, this, Guarded([this] { btnOpenClick(); }));
    // Comes last because it reaches ShowChoice, which uses the buttons created above.
    Reload();
}

void TfrmKeptLevels::Reload() {
    FEntries = FList();
    lbLevels->clear();
    for (const TEntry& entry : FEntries) {
        lbLevels->addItem(entry.Text);
    }
    if (!FEntries.empty()) {
        lbLevels->setCurrentRow(0);
    }
    lbNone->setVisible(FEntries.empty());
    // Called directly too: an empty list gets no current row, and the buttons must still be
    // disabled.
    ShowChoice();
}

void TfrmKeptLevels::ShowChoice() {
    const bool chosen = lbLevels->currentRow() >= 0;
    btnOpen->setEnabled(chosen);
    if (btnDiscard != nullptr) {
        btnDiscard->setEnabled(chosen);
    }
}

void TfrmKeptLevels::btnOpenClick() {
    // The row is -1 when nothing is current, so it is checked before the cast to an unsigned
    // index.
    const int row = lbLevels->currentRow();
    if (row < 0 || row >= static_cast<int>(FEntries.size())) {
        return;
    }
    FChosen = FEntries[static_cast<std::size_t>(row)].Path;
    accept();
}

void TfrmKeptLevels::btnDiscardClick() {
    const int row = lbLevels->currentRow();
    if (row < 0 || row >= static_cast<int>(FEntries.size())) {
        return;
    }
    // The guard reloads on leaving the function, even when FDiscard throws, so the list shows what
    // is left. It also runs only after FDiscard is done with the path, which refers into the
    // FEntries that Reload replaces.
    const auto reload = qScopeGuard([this] { Reload(); });
    FDiscard(FEntries[static_cast<std::size_t>(row)].Path);
}

}  // namespace lodeforge
