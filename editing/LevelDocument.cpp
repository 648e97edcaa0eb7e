#include "editing/LevelDocument.h"

#include <algorithm>

#include "document/BlockClipboard.h"

namespace lodeforge {

TLevelProperties TLoadedProperties::AppliedTo(TLevelProperties before) const {
    before.Title = Title;
    before.Terrain = Terrain.value_or(before.Terrain);
    before.Background = Background.value_or(before.Background);
    if (WaterType) {
        before.WaterType = std::string(WaterTypes[static_cast<std::size_t>(*WaterType)]);
    }
    before.Width = Width;
    before.Height = Height;
    return before;
}

TLoadedProperties LoadedProperties(const TMapFile& map) {
    TLoadedProperties properties;
    properties.Title = map.Title;
    if (map.TerrainNumber) {
        properties.Terrain = ChooserPosition(*map.TerrainNumber, TerrainTypeCount);
    }
    if (map.BackgroundNumber) {
        properties.Background = ChooserPosition(*map.BackgroundNumber, BackgroundTypeCount);
    }
    properties.WaterType = ReadWaterType(map.WaterLine);
    properties.Width = FieldValue(map.Width);
    properties.Height = FieldValue(map.Height);
    return properties;
}

TLevelDocument::TLevelDocument() {
    ResetLevel(FLevel, FUndoLevel);
}

// Every command that takes the snapshot ends a stroke being drawn: what the stroke would paint
// afterwards would not be in the snapshot.
void TLevelDocument::Snapshot(TLevelChange& change) {
    FStroke.reset();
    lodeforge::TakeUndoSnapshot(FLevel, FUndoLevel, FUndoState);
    change.Undo = FUndoState;
}

void TLevelDocument::BeginChange(TLevelChange& change, std::string_view /*label*/) {
    Snapshot(change);
}

void TLevelDocument::AddPlacement(const TPlacement& placement, const TGridRect& rect,
                                  TLevelChange& change) {
    if (!placement.SingleInstance) {
        change.Cells.push_back(rect);
        return;
    }
    change.Cells.reserve(change.Cells.size() + placement.Emptied.size() + 1);
    for (const TCellPos& cell : placement.Emptied) {
        change.Cells.push_back({cell.Column, cell.Row, cell.Column, cell.Row});
    }
    const TCellPos& placed = placement.Placed;
    change.Cells.push_back({placed.Column, placed.Row, placed.Column, placed.Row});
}

TLevelChange TLevelDocument::NewLevel() {
    FStroke.reset();
    ResetLevel(FLevel, FUndoLevel);
    TLevelChange change;
    change.AllCells = true;
    change.ColumnCount = NewLevelSize;
    change.RowCount = NewLevelSize;
    return change;
}

TLevelChange TLevelDocument::TakeUndoSnapshot() {
    TLevelChange change;
    Snapshot(change);
    return change;
}

TLevelChange TLevelDocument::PlaceTile(const TGridRect& selection, int position) {
    TLevelChange change;
    Snapshot(change);
    AddPlacement(lodeforge::PlaceTile(FLevel, selection, position), selection, change);
    return change;
}

TLevelChange TLevelDocument::Clear(const TGridRect& selection) {
    TLevelChange change;
    Snapshot(change);
    ClearCells(FLevel, selection);
    change.Cells.push_back(selection);
    return change;
}

TLevelChange TLevelDocument::Copy(const TGridRect& selection) {
    TLevelChange change;
    FClipBlock = CopyBlock(FLevel, selection);
    FPasteEnabled = true;
    change.PasteEnabled = true;
    return change;
}

TLevelChange TLevelDocument::Paste(const TGridRect& selection) {
    TLevelChange change;
    if (!FPasteEnabled) {
        return change;
    }
    Snapshot(change);
    if (const std::optional<TGridRect> pasted =
            PasteBlock(FLevel, FClipBlock, selection.Left, selection.Top)) {
        change.Selection = *pasted;
        change.Cells.push_back(*pasted);
    }
    return change;
}

TLevelChange TLevelDocument::Undo() {
    TLevelChange change;
    if (!FUndoState.UndoEnabled) {
        return change;
    }
    FStroke.reset();
    lodeforge::UndoLevel(FLevel, FUndoLevel, FUndoState);
    change.AllCells = true;
    change.Undo = FUndoState;
    return change;
}

TLevelChange TLevelDocument::Redo() {
    TLevelChange change;
    if (!FUndoState.RedoEnabled) {
        return change;
    }
    FStroke.reset();
    RedoLevel(FLevel, FUndoLevel, FUndoState);
    change.AllCells = true;
    change.Undo = FUndoState;
    return change;
}

TLevelChange TLevelDocument::SetWidth(int width) {
    TLevelChange change;
    if (ChangeLevelWidth(FLevel, FUndoLevel, width)) {
        change.ColumnCount = width;
    }
    return change;
}

TLevelChange TLevelDocument::SetHeight(int height) {
    TLevelChange change;
    if (ChangeLevelHeight(FLevel, FUndoLevel, height)) {
        change.RowCount = height;
    }
    return change;
}

TLoadedMap TLevelDocument::LoadMap(const TMapFile& map) {
    TLoadedMap loaded{LoadedProperties(map), {}};
    // The loaded level already covers what the fields will show.
    LoadLevel(map, FLevel);
    TLevelChange& change = loaded.Change;
    Snapshot(change);
    change.AllCells = true;
    change.ColumnCount = loaded.Properties.Width;
    change.RowCount = loaded.Properties.Height;
    return loaded;
}

// ---- The painting tools ----

TLevelChange TLevelDocument::BeginBrush(TCellPos cell, int position) {
    return BeginStroke("Brush", cell, position);
}

TLevelChange TLevelDocument::BeginEraser(TCellPos cell) {
    return BeginStroke("Eraser", cell, -1);
}

TLevelChange TLevelDocument::BeginStroke(std::string_view label, TCellPos cell, int position) {
    FStroke = TStroke{label, CellOfPosition(position), IsSingleInstanceTile(position), cell};
    TLevelChange change;
    const TGridRect first{cell.Column, cell.Row, cell.Column, cell.Row};
    if (FStroke->SingleInstance && FLevel.Contains(cell.Column, cell.Row) &&
        FLevel[cell.Column][cell.Row] != FStroke->Value) {
        FStroke->Covered = FLevel[cell.Column][cell.Row];
    }
    if (PlacementChangesCells(FLevel, first, position)) {
        BeginStrokeChange(change);
        AddPlacement(lodeforge::PlaceTile(FLevel, first, position), first, change);
    }
    return change;
}

void TLevelDocument::BeginStrokeChange(TLevelChange& change) {
    if (FStroke->Begun) {
        return;
    }
    TStroke stroke = *FStroke;
    BeginChange(change, stroke.Label);  // which ends any stroke: this one goes on
    stroke.Begun = true;
    FStroke = stroke;
}

TLevelChange TLevelDocument::ContinueStroke(const std::vector<TCellPos>& cells) {
    TLevelChange change;
    if (!FStroke || cells.empty()) {
        return change;
    }
    if (FStroke->SingleInstance) {
        if (cells.back() != FStroke->Last) {
            BeginStrokeChange(change);
            change.Cells =
                MoveTile(FLevel, FStroke->Last, cells.back(), FStroke->Value, FStroke->Covered);
        }
    } else if (AnyCellDiffers(FLevel, cells, FStroke->Value)) {
        BeginStrokeChange(change);
        change.Cells = PaintCells(FLevel, cells, FStroke->Value);
    }
    FStroke->Last = cells.back();
    return change;
}

void TLevelDocument::EndStroke() {
    FStroke.reset();
}

TLevelChange TLevelDocument::PaintRectangle(const TGridRect& rect, int position) {
    TLevelChange change;
    if (PlacementChangesCells(FLevel, rect, position)) {
        BeginChange(change, "Rectangle");
        AddPlacement(lodeforge::PlaceTile(FLevel, rect, position), rect, change);
    }
    return change;
}

TLevelChange TLevelDocument::Fill(TCellPos cell, int position, int columns, int rows) {
    TLevelChange change;
    const TGridRect clicked{cell.Column, cell.Row, cell.Column, cell.Row};
    if (cell.Column >= columns || cell.Row >= rows ||
        !PlacementChangesCells(FLevel, clicked, position)) {
        return change;  // nothing to fill
    }
    BeginChange(change, "Fill");
    if (IsSingleInstanceTile(position)) {
        AddPlacement(lodeforge::PlaceTile(FLevel, clicked, position), clicked, change);
    } else if (const std::optional<TGridRect> filled =
                   FloodFill(FLevel, cell, CellOfPosition(position), columns, rows)) {
        change.Cells.push_back(*filled);
    }
    return change;
}

TLevelChange TLevelDocument::KeepSelectionInLevel(const TGridRect& selection, TCellPos current,
                                                  int columns, int rows) const {
    TLevelChange change;
    if (selection.Right >= FLevel.ColumnCount() || selection.Bottom >= FLevel.StoredHeight()) {
        const int column = std::clamp(current.Column, 0, columns - 1);
        const int row = std::clamp(current.Row, 0, rows - 1);
        change.Selection = TGridRect{column, row, column, row};
    }
    return change;
}

}  // namespace lodeforge
