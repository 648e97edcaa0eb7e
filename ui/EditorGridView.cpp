// The view of the level: the grid's painting, the repaint of what a change touched, the zoom,
// the overview and the tile counts.

#include "ui/Editor.h"
#include "widgets/Announcer.h"

#include <QAction>
#include <array>
#include <cstdint>

#include "document/CellPicture.h"
#include "document/Palette.h"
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

// Reads the level column by column in strips as wide as a cache line of pixels, each strip row
// by row, so both the level's columns and the image's rows are walked in order.
void TBrineholdEditor::dgLevelCellColours(const TGridRect& cells, TGridDrawState state,
                                          QImage& into, QPoint at) {
    const TDrawingStyle style =
        state.testFlag(gdSelected) ? TDrawingStyle::Selected : TDrawingStyle::Normal;
    const int size = dgLevel->CellSize();
    // A cell's colour by its picture index + 1 (0: empty or outside the stored level).
    std::array<QRgb, 1 + 64> colours{};
    const int pictures = std::min<int>(ilTiles.Count(), static_cast<int>(colours.size()) - 1);
    for (int picture = -1; picture < pictures; ++picture) {
        colours[static_cast<std::size_t>(picture) + 1] =
            *reinterpret_cast<const QRgb*>(FCellImages.Image(picture, style, size).constBits());
    }
    // The picture index + 1 of each cell value + 1, as a byte: 0 for an empty cell.
    std::array<std::uint8_t, 256> pictureOf{};
    for (int value = 0; value < PaletteSize; ++value) {
        const int picture = Palette[static_cast<std::size_t>(value)].ImageIndex;
        pictureOf[static_cast<std::size_t>(value) + 1] =
            static_cast<std::uint8_t>(picture < pictures ? picture + 1 : 0);
    }
    const TLevelGrid& level = FDocument.Level();
    uchar* const bits = into.bits();
    const qsizetype stride = into.bytesPerLine();
    constexpr int Strip = 16;
    std::array<const TCell*, Strip> columns{};
    std::array<int, Strip> heights{};
    for (int left = cells.Left; left <= cells.Right; left += Strip) {
        const int width = std::min(cells.Right - left + 1, Strip);
        for (int i = 0; i < width; ++i) {
            const int col = left + i;
            const bool stored = col < level.ColumnCount();
            columns[static_cast<std::size_t>(i)] = stored ? level[col].data() : nullptr;
            heights[static_cast<std::size_t>(i)] = stored ? level.ColumnLength(col) : 0;
        }
        for (int row = cells.Top; row <= cells.Bottom; ++row) {
            auto* target = reinterpret_cast<QRgb*>(bits + (at.y() + row - cells.Top) * stride) +
                           (at.x() + left - cells.Left);
            for (int i = 0; i < width; ++i) {
                const std::size_t column = static_cast<std::size_t>(i);
                const std::uint8_t value =
                    row < heights[column] ? static_cast<std::uint8_t>(columns[column][row] + 1) : 0;
                target[i] = colours[pictureOf[value]];
            }
        }
    }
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
    AnnounceChange();
    if (!change.Notice.empty()) {
        ShowNotice(QString::fromStdString(change.Notice));
    }
    ShowPointerCell(FPointerCell.Column, FPointerCell.Row);
    ShowTileCounts();
    LevelChanged();
}

// A change that made a history entry is said to assistive tools in the history's words, Undo
// and Redo with the change they took back or made again ("Undone: Clear: 12 cells").
void TBrineholdEditor::AnnounceChange() {
    const TChangeHistory& history = FDocument.History();
    if (history.Added() == FAnnouncedEntries || history.Count() == 0) {
        return;
    }
    // A level made before the window shows (its first) is nothing to tell of.
    FAnnouncedEntries = history.Added();
    if (!isVisible()) {
        return;
    }
    const auto named = [&history](int index, std::string_view command) {
        const std::string& what = history.Newest(index).What;
        return what == command || what.starts_with(std::string(command) + ":");
    };
    std::string said = history.Newest(0).What;
    if (named(0, "Undo") && history.Count() > 1) {
        said = "Undone: " + history.Newest(1).What;
    } else if (named(0, "Redo") && history.Count() > 2 && named(1, "Undo")) {
        said = "Redone: " + history.Newest(2).What;
    }
    TAnnouncer::Of(*this).Say(QString::fromStdString(said));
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
