#include "ui/KeptLevels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>
#include <algorithm>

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
    lbLevels->setMinimumSize(560, 260);
    lbLevels->setIconSize(QSize(64, 64));
    lbLevels->setSpacing(3);
    lbLevels->setWordWrap(false);
    layout->addWidget(lbLevels);
    auto* buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    buttons->addStretch(1);
    btnOpen = new QPushButton(QStringLiteral("Open"), this);
    btnOpen->setDefault(true);
    buttons->addWidget(btnOpen);
    connect(btnOpen, &QPushButton::clicked, this, Guarded([this] { btnOpenClick(); }));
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
    Reload();
}

void TfrmKeptLevels::Reload() {
    FEntries = FList();
    lbLevels->clear();
    // Each picture is centred in the same room, and entries without one keep that room, so
    // that every entry's text starts alike.
    const bool pictures = std::any_of(FEntries.begin(), FEntries.end(),
                                      [](const TEntry& entry) { return !entry.Icon.isNull(); });
    for (const TEntry& entry : FEntries) {
        QIcon icon;
        if (pictures) {
            const QSize room = lbLevels->iconSize();
            QPixmap framed(room);
            framed.fill(Qt::transparent);
            if (!entry.Icon.isNull()) {
                const QPixmap picture = entry.Icon.pixmap(room);
                QPainter(&framed).drawPixmap((room.width() - picture.width()) / 2,
                                             (room.height() - picture.height()) / 2, picture);
            }
            icon = QIcon(framed);
        }
        auto* item = new QListWidgetItem(icon, entry.Text, lbLevels);
        item->setToolTip(entry.ToolTip);
    }
    if (!FEntries.empty()) {
        lbLevels->setCurrentRow(0);
    }
    lbNone->setVisible(FEntries.empty());
    ShowChoice();
}

void TfrmKeptLevels::ShowChoice() {
    const int row = lbLevels->currentRow();
    const bool chosen = row >= 0 && row < static_cast<int>(FEntries.size());
    btnOpen->setEnabled(chosen && FEntries[static_cast<std::size_t>(row)].Openable);
    if (btnDiscard != nullptr) {
        btnDiscard->setEnabled(chosen);
    }
}

void TfrmKeptLevels::btnOpenClick() {
    const int row = lbLevels->currentRow();
    if (row < 0 || row >= static_cast<int>(FEntries.size()) ||
        !FEntries[static_cast<std::size_t>(row)].Openable) {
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
    const auto reload = qScopeGuard([this] { Reload(); });
    FDiscard(FEntries[static_cast<std::size_t>(row)].Path);
}

}  // namespace lodeforge
