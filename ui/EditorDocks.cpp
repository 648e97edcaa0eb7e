// The panels that dock beside or below the grid: the tile grid, the overview and the tile
// counts. They dock in an area of the grid's own (a main window in the grid's place of the
// layout), so they never cover the menus, the tool bar, the palette or the properties; each can
// float and be closed, and with none shown the window is as designed. Nothing of them is kept
// between runs: each starts hidden, docked where it first docks.

#include <QAction>
#include <QDockWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "document/CellPicture.h"
#include "document/Palette.h"
#include "ui/Editor.h"
#include "ui/ErrorHandler.h"
#include "ui/TileCountsWindow.h"
#include "widgets/CellPainter.h"
#include "widgets/ImageGrid.h"
#include "widgets/ImageListBox.h"
#include "widgets/Overview.h"

namespace lodeforge {

void TBrineholdEditor::CreateDockArea() {
    FGridArea = new QMainWindow(centralWidget());
    FGridArea->setObjectName(QStringLiteral("GridArea"));
    FGridArea->setWindowFlags(Qt::Widget);
    FGridArea->setDockOptions(QMainWindow::AllowNestedDocks | QMainWindow::AllowTabbedDocks);
    FGridArea->setContextMenuPolicy(Qt::NoContextMenu);
}

QDockWidget* TBrineholdEditor::NewDock(const QString& title, const QString& name, QWidget* content,
                                       Qt::DockWidgetArea area, QAction* toggle,
                                       std::function<void()> closed) {
    auto* dock = new QDockWidget(title, FGridArea);
    dock->setObjectName(name);
    if (content != nullptr) {
        dock->setWidget(content);
    }
    DockInGridArea(dock, area, content);
    FDockCommands.push_back({dock, toggle, std::move(closed)});
    return dock;
}

// Docked, a panel's control is reached by a click and stays out of the window's Tab order, which
// is the designed one; floating, its window's Tab order holds it.
void TBrineholdEditor::DockInGridArea(QDockWidget* dock, Qt::DockWidgetArea area,
                                      QWidget* focusable) {
    dock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                      QDockWidget::DockWidgetFloatable);
    dock->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea |
                          Qt::BottomDockWidgetArea);
    dock->hide();
    FGridArea->addDockWidget(area, dock);
    if (focusable != nullptr) {
        focusable->setFocusPolicy(Qt::ClickFocus);
        connect(dock, &QDockWidget::topLevelChanged, focusable, [focusable](bool floating) {
            focusable->setFocusPolicy(floating ? Qt::StrongFocus : Qt::ClickFocus);
        });
    }
}

// A dock's own close button hides it: the command that shows it is unchecked.
void TBrineholdEditor::DockClosed(QObject* dock) {
    for (const TDockCommand& command : FDockCommands) {
        if (command.Dock == dock && command.Toggle->isChecked()) {
            command.Toggle->setChecked(false);
            if (command.Closed) {
                RunCommand(command.Closed);
            }
        }
    }
}

void TBrineholdEditor::miTilesClick() {
    if (frmTiles == nullptr) {
        igTiles = new TImageGrid;
        igTiles->setObjectName(QStringLiteral("igTiles"));
        igTiles->setAccessibleName(QStringLiteral("Tiles"));
        igTiles->SetImages(&ilTiles);
        for (const TPaletteEntry& entry : Palette) {
            igTiles->AddItem(
                QString::fromUtf8(entry.Text.data(), static_cast<qsizetype>(entry.Text.size())),
                entry.ImageIndex);
        }
        igTiles->SetItemIndex(lbTiles->ItemIndex());
        connect(igTiles, &TImageGrid::Chosen, this,
                [this](int position) { RunCommand([&] { igTilesClick(position); }); });
        connect(igTiles, &TImageGrid::DoubleClicked, this, Guarded([this] { lbTilesDblClick(); }));
        connect(igTiles, &TImageGrid::EnterPressed, this, Guarded([this] { lbTilesDblClick(); }));
        // The palette's choice, the user's or the program's, shows in the grid of tiles too.
        connect(lbTiles, &QListWidget::itemSelectionChanged, this, [this] {
            if (igTiles->ItemIndex() != lbTiles->ItemIndex()) {
                igTiles->SetItemIndex(lbTiles->ItemIndex());
            }
        });
        frmTiles = NewDock(QStringLiteral("Tiles"), QStringLiteral("frmTiles"), igTiles,
                           Qt::RightDockWidgetArea, miTiles);
    }
    if (miTiles->isChecked()) {
        igTiles->SetItemIndex(lbTiles->ItemIndex());
        frmTiles->show();
        frmTiles->raise();
    } else {
        frmTiles->hide();
    }
}

void TBrineholdEditor::igTilesClick(int position) {
    lbTiles->SetItemIndex(position);
    lbTiles->scrollToItem(lbTiles->item(position));
}

void TBrineholdEditor::miOverviewClick() {
    if (frmOverview == nullptr) {
        auto* holder = new QWidget;
        auto* layout = new QVBoxLayout(holder);
        layout->setContentsMargins(4, 4, 4, 4);
        ovLevel = new TOverview(holder);
        ovLevel->setObjectName(QStringLiteral("ovLevel"));
        layout->addWidget(ovLevel, 0, Qt::AlignLeft | Qt::AlignTop);
        ovLevel->SetCounts(dgLevel->ColCount(), dgLevel->RowCount());
        ovLevel->SetOnCellColour([this](int col, int row) {
            return *reinterpret_cast<const QRgb*>(
                FCellImages
                    .Image(CellPictureIndex(FDocument.Level(), col, row), TDrawingStyle::Normal, 1)
                    .constBits());
        });
        connect(ovLevel, &TOverview::ViewMoveRequested, this,
                [this](int col, int row) { dgLevel->CentreOn(QPoint(col, row)); });
        connect(ovLevel, &TOverview::ViewScrollRequested, dgLevel, &TDrawGrid::ScrollByCells);
        connect(ovLevel, &TOverview::KeyboardReturnRequested, this,
                &TBrineholdEditor::TakeKeyboardBack);
        frmOverview = NewDock(QStringLiteral("Overview"), QStringLiteral("frmOverview"), holder,
                              Qt::RightDockWidgetArea, miOverview);
        // Docked, a click gives it the keyboard; floating, its window's activation too.
        ovLevel->setFocusPolicy(Qt::ClickFocus);
        connect(frmOverview, &QDockWidget::topLevelChanged, ovLevel, [this](bool floating) {
            ovLevel->setFocusPolicy(floating ? Qt::StrongFocus : Qt::ClickFocus);
        });
    }
    if (miOverview->isChecked()) {
        ovLevel->AllCellsChanged();  // it heard of no change while hidden
        ShowViewInOverview();
        frmOverview->show();
        frmOverview->raise();
    } else {
        frmOverview->hide();
    }
}

// The panel is made on first use and kept; while it is hidden the document keeps no counts, and
// counts afresh when it shows again.
void TBrineholdEditor::miTileCountsClick() {
    if (frmTileCounts == nullptr) {
        frmTileCounts = new TfrmTileCounts(FGridArea, ilTiles);
        DockInGridArea(frmTileCounts, Qt::LeftDockWidgetArea, frmTileCounts->lvCounts);
        connect(frmTileCounts, &TfrmTileCounts::Closed, this, [this] {
            miTileCounts->setChecked(false);
            FDocument.KeepTileCounts(false);
        });
    }
    const bool show = miTileCounts->isChecked();
    FDocument.KeepTileCounts(show);
    if (show) {
        ShowTileCounts();
        frmTileCounts->show();
        frmTileCounts->raise();
    } else {
        frmTileCounts->hide();
    }
}

}  // namespace lodeforge
