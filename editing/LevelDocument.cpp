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

namespace {

std::string TileName(int position) {
    if (position < 0 || position >= PaletteSize) {
        return "empty cells";
    }
    return std::string(Palette[static_cast<std::size_t>(position)].Text);
}

}  // namespace

TLevelDocument::TLevelDocument() {
    ResetLevel(FLevel, FUndoLevel);
    FHistory.Start("New Level");
}

void TLevelDocument::Snapshot(TLevelChange& change) {
    lodeforge::TakeUndoSnapshot(FLevel, FUndoLevel, FUndoState);
    change.Undo = FUndoState;
}

template <typename TEditCells>
TLevelChange TLevelDocument::Edit(std::string what, TEditCells editCells) {
    TLevelChange change;
    Snapshot(change);
    editCells(change);
    Record(std::move(what), change);
    return change;
}

void TLevelDocument::Record(std::string what, const TLevelChange& change) {
    const bool everyCell = change.AllCells && change.Cells.empty();
    THistoryEntry cells =
        CellChanges(FUndoLevel, FLevel, everyCell ? nullptr : &change.Cells, FHistory.Spare());
    if (FKeepTileCounts && FTileCountsValid) {
        FTileCounts.Apply(cells);
    }
    FHistory.Add(std::move(what), std::move(cells));
}

const TTileCounts& TLevelDocument::TileCounts() {
    if (!FTileCountsValid || !FKeepTileCounts) {
        FTileCounts.Recount(FLevel, FShownColumns, FShownRows);
        FTileCountsValid = true;
    }
    return FTileCounts;
}

void TLevelDocument::KeepTileCounts(bool keep) {
    FKeepTileCounts = keep;
    if (!keep) {
        FTileCountsValid = false;
    }
}

// The view shows a new width or height: the counts follow the cells it gained or lost.
void TLevelDocument::ShowArea(std::optional<int> columns, std::optional<int> rows) {
    FShownColumns = columns.value_or(FShownColumns);
    FShownRows = rows.value_or(FShownRows);
    if (FKeepTileCounts && FTileCountsValid) {
        FTileCounts.Resize(FLevel, FShownColumns, FShownRows);
    } else {
        FTileCountsValid = false;
    }
}

TLevelChange TLevelDocument::NewLevel() {
    ResetLevel(FLevel, FUndoLevel);
    FHistory.Start("New Level");
    FTileCountsValid = false;
    ShowArea(NewLevelSize, NewLevelSize);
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
    return Edit("Place " + TileName(position), [&](TLevelChange& change) {
        const TPlacement placement = lodeforge::PlaceTile(FLevel, selection, position);
        if (!placement.SingleInstance) {
            change.Cells.push_back(selection);
            return;
        }
        change.Cells.reserve(placement.Emptied.size() + 1);
        for (const TCellPos& cell : placement.Emptied) {
            change.Cells.push_back({cell.Column, cell.Row, cell.Column, cell.Row});
        }
        const TCellPos& placed = placement.Placed;
        change.Cells.push_back({placed.Column, placed.Row, placed.Column, placed.Row});
    });
}

TLevelChange TLevelDocument::Clear(const TGridRect& selection) {
    return Edit("Clear", [&](TLevelChange& change) {
        ClearCells(FLevel, selection);
        change.Cells.push_back(selection);
    });
}

TLevelChange TLevelDocument::ReplaceTile(const TGridRect& area, int from, int to) {
    return Edit("Replace " + TileName(from) + " by " + TileName(to), [&](TLevelChange& change) {
        const TReplacement replacement = lodeforge::ReplaceTile(FLevel, area, from, to);
        if (replacement.Matches == 0) {
            return;
        }
        change.Cells.reserve(replacement.Emptied.size() + 1);
        change.Cells.push_back(area);
        for (const TCellPos& cell : replacement.Emptied) {
            if (!area.Contains(cell.Column, cell.Row)) {
                change.Cells.push_back({cell.Column, cell.Row, cell.Column, cell.Row});
            }
        }
    });
}

TLevelChange TLevelDocument::ReturnTo(int index) {
    if (index < 0 || index >= FHistory.Count()) {
        return {};
    }
    return Edit("Return to " + FHistory.Newest(index).What, [&](TLevelChange& change) {
        // Repainted as a whole; the history looks only at the cells written.
        change.Cells = FHistory.ReturnTo(FLevel, index);
        change.AllCells = true;
    });
}

TLevelChange TLevelDocument::Copy(const TGridRect& selection) {
    TLevelChange change;
    FClipBlock = CopyBlock(FLevel, selection);
    FPasteEnabled = true;
    change.PasteEnabled = true;
    return change;
}

TLevelChange TLevelDocument::Paste(const TGridRect& selection) {
    if (!FPasteEnabled) {
        return {};
    }
    return Edit("Paste", [&](TLevelChange& change) {
        if (const std::optional<TGridRect> pasted =
                PasteBlock(FLevel, FClipBlock, selection.Left, selection.Top)) {
            change.Selection = *pasted;
            change.Cells.push_back(*pasted);
        }
    });
}

TLevelChange TLevelDocument::Undo() {
    TLevelChange change;
    if (!FUndoState.UndoEnabled) {
        return change;
    }
    lodeforge::UndoLevel(FLevel, FUndoLevel, FUndoState);
    change.AllCells = true;
    change.Undo = FUndoState;
    Record("Undo", change);
    return change;
}

TLevelChange TLevelDocument::Redo() {
    TLevelChange change;
    if (!FUndoState.RedoEnabled) {
        return change;
    }
    RedoLevel(FLevel, FUndoLevel, FUndoState);
    change.AllCells = true;
    change.Undo = FUndoState;
    Record("Redo", change);
    return change;
}

TLevelChange TLevelDocument::SetWidth(int width) {
    TLevelChange change;
    if (ChangeLevelWidth(FLevel, FUndoLevel, width)) {
        change.ColumnCount = width;
        ShowArea(width, std::nullopt);
    }
    return change;
}

TLevelChange TLevelDocument::SetHeight(int height) {
    TLevelChange change;
    if (ChangeLevelHeight(FLevel, FUndoLevel, height)) {
        change.RowCount = height;
        ShowArea(std::nullopt, height);
    }
    return change;
}

TLoadedMap TLevelDocument::LoadMap(const TMapFile& map) {
    TLoadedMap loaded{LoadedProperties(map), {}};
    // The loaded level already covers what the fields will show.
    LoadLevel(map, FLevel);
    FHistory.Start("Open");
    TLevelChange& change = loaded.Change;
    Snapshot(change);
    FTileCountsValid = false;
    ShowArea(loaded.Properties.Width, loaded.Properties.Height);
    change.AllCells = true;
    change.ColumnCount = loaded.Properties.Width;
    change.RowCount = loaded.Properties.Height;
    return loaded;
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
