// The view of the level: the grid's painting, the repaint of what a change touched, the zoom,
// the overview and the tile counts.

#include "ui/Editor.h"

#include <QAction>

#include "document/CellPicture.h"
#include "ui/TileCountsWindow.h"
#include "widgets/CellPainter.h"
#include "widgets/Overview.h"

namespace lodeforge {

void TBrineholdEditor::dgLevelDrawCell(QPainter& canvas, int col, int row, const QRect& rect,
                                       TGridDrawState state) {
    PaintCell(canvas, rect, ilTiles, CellPictureIndex(FDocument.Level(), col, row),
              state.testFlag(gdSelected) ? TDrawingStyle::Selected : TDrawingStyle::Normal);
}

const QImage& TBrineholdEditor::dgLevelCellImage(int col, int row, TGridDrawState state) {
    return FCellImages.Image(
        CellPictureIndex(FDocument.Level(), col, row),
        state.testFlag(gdSelected) ? TDrawingStyle::Selected : TDrawingStyle::Normal,
        dgLevel->CellSize());
}

void TBrineholdEditor::Show(const TLevelChange& change) {
    if (change.ColumnCount) {
        dgLevel->SetColCount(*change.ColumnCount);
    }
    if (change.RowCount) {
        dgLevel->SetRowCount(*change.RowCount);
    }
    if (change.Selection) {
        dgLevel->SetSelection(*change.Selection);
    }
    if (change.AllCells) {
        dgLevel->Refresh();
        if (ovLevel != nullptr) {
            ovLevel->AllCellsChanged();
        }
    } else {
        // Cells out of view are painted when they scroll into it; those in view are painted in
        // one repaint.
        dgLevel->PaintCellsNow(change.Emptied, change.Cells);
        if (ovLevel != nullptr) {
            ovLevel->CellsChanged(change.Emptied);
            for (const TGridRect& cells : change.Cells) {
                ovLevel->CellsChanged(cells);
            }
        }
    }
    if (ovLevel != nullptr && (change.ColumnCount || change.RowCount)) {
        ovLevel->SetCounts(dgLevel->ColCount(), dgLevel->RowCount());
        ShowViewInOverview();
    }
    if (change.Undo) {
        miUndo->setEnabled(change.Undo->UndoEnabled);
        miRedo->setEnabled(change.Undo->RedoEnabled);
    }
    if (change.PasteEnabled) {
        miPaste->setEnabled(*change.PasteEnabled);
    }
    if (!change.Notice.empty()) {
        ShowNotice(QString::fromStdString(change.Notice));
    }
    ShowPointerCell(FPointerCell.Column, FPointerCell.Row);
    ShowTileCounts();
    LevelChanged();
}

void TBrineholdEditor::RedrawCell(const TGridRect& cells) {
    // Cells out of view are painted when they scroll into it: the grid repaints only the part
    // in view, and returns at once for a block wholly out of it (most of the emptied copies of
    // a single-instance tile on a large level), after looking at its columns alone. Zoomed out
    // to a pixel a cell it also keeps the level's colours, and so hears of every change.
    dgLevel->PaintCellsNow(cells);
}

void TBrineholdEditor::miZoomInClick() {
    dgLevel->ZoomIn();
}

void TBrineholdEditor::miZoomOutClick() {
    dgLevel->ZoomOut();
}

void TBrineholdEditor::miActualSizeClick() {
    dgLevel->ZoomToActualSize();
}

void TBrineholdEditor::miFitLevelClick() {
    dgLevel->FitLevel();
}

void TBrineholdEditor::ShowViewInOverview() {
    if (ovLevel != nullptr) {
        ovLevel->SetViewCells(dgLevel->CellsInView());
    }
}

void TBrineholdEditor::ShowTileCounts() {
    if (frmTileCounts != nullptr && miTileCounts->isChecked()) {
        frmTileCounts->ShowCounts(FDocument.TileCounts());
    }
}

}  // namespace lodeforge
