/*
 * Lists every tile with its number of cells in a dock panel. The constructor makes all the rows
 * once, with icons and names but no numbers; ShowCounts then only fills in the second column,
 * finding each row by its place, so the rows must stay in the order they were made.
 */
#include "ui/TileCountsWindow.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "document/Palette.h"
#include "document/TileCounts.h"
#include "ui/FormFont.h"
#include "ui/TileNames.h"
#include "widgets/ItemViewAccessible.h"

namespace lodeforge {

// Row 0 counts the empty cells, row p + 1 palette position p.
TfrmTileCounts::TfrmTileCounts(QWidget* owner, const TImageList& tiles)
    : QDockWidget(QStringLiteral("Tile Counts"), owner) {
    // QMainWindow's saveState and restoreState know a dock by its object name.
    setObjectName(QStringLiteral("frmTileCounts"));
    setFont(FormFont());
    lvCounts = new QTreeWidget(this);
    lvCounts->setAccessibleName(QStringLiteral("Tile Counts"));
    ReadCurrentItemOnFocus(*lvCounts);
    lvCounts->setRootIsDecorated(false);
    // Lets the view take one row's height for all instead of measuring each.
    lvCounts->setUniformRowHeights(true);
    lvCounts->setIconSize(QSize(16, 16));
    lvCounts->setHeaderLabels({QStringLiteral("Tile"), QStringLiteral("Cells")});
    for (int position = -1; position < PaletteSize; ++position) {
        auto* item = new QTreeWidgetItem(lvCounts);
        item->setIcon(0, TileIcon(tiles, position));
        item->setText(0, TileName(position));
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    }
    lvCounts->header()->setStretchLastSection(false);
    lvCounts->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    lvCounts->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    setWidget(lvCounts);
}

void TfrmTileCounts::ShowCounts(const TTileCounts& counts) {
    for (int position = -1; position < PaletteSize; ++position) {
        QTreeWidgetItem* item = lvCounts->topLevelItem(position + 1);
        const QString text = QString::number(counts.Count(position));
        // Setting an item's text makes the view update, even for an equal text.
        if (item->text(1) != text) {
            item->setText(1, text);
        }
    }
}

void TfrmTileCounts::closeEvent(QCloseEvent* event) {
    // The base class handles the event first, so listeners to Closed run after that.
    QDockWidget::closeEvent(event);
    emit Closed();
}

}  // namespace lodeforge
