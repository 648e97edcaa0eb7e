#include "editing/LevelDocument.h"

#include <algorithm>

#include "common/IntegerText.h"
#include "document/BlockClipboard.h"

namespace lodeforge {

namespace {

// Why a width or height was not taken, for the status bar; empty when it was, or was ignored.
std::string RefusalNotice(TSizeRefusal refusal, const char* side, int value, const char* extent) {
    const std::string what = std::string(side) + " " + GroupedDigits(value) + " not taken: ";
    switch (refusal) {
        case TSizeRefusal::PastExtent:
            return what + "the level can be at most " + GroupedDigits(MaxStoredExtent) + " cells " +
                   extent;
        case TSizeRefusal::PastCells:
            return what + "the level can hold at most " + GroupedDigits(MaxStoredCells) + " cells";
        case TSizeRefusal::None:
        case TSizeRefusal::Ignored:
            break;
    }
    return {};
}

}  // namespace

TLevelProperties LoadedProperties(const TMapFile& map, TLevelProperties shown) {
    shown.Title = map.Title;
    if (map.TerrainNumber) {
        shown.Terrain = ChooserPosition(*map.TerrainNumber, TerrainTypeCount);
    }
    if (map.BackgroundNumber) {
        shown.Background = ChooserPosition(*map.BackgroundNumber, BackgroundTypeCount);
    }
    if (const std::optional<int> water = ReadWaterType(map.WaterLine)) {
        shown.WaterType = std::string(WaterTypes[static_cast<std::size_t>(*water)]);
    }
    shown.Width = FieldValue(map.Width);
    shown.Height = FieldValue(map.Height);
    return shown;
}

TLevelDocument::TLevelDocument() {
    ResetLevel(FLevel, FUndoLevel);
}

void TLevelDocument::Snapshot(TLevelChange& change) {
    lodeforge::TakeUndoSnapshot(FLevel, FUndoLevel, FUndoState);
    change.Undo = FUndoState;
}

void TLevelDocument::ShowWholeLevel(TLevelChange& change, int width, int height,
                                    const TGridRect& selection, TCellPos current) {
    change.AllCells = true;
    change.ColumnCount = width;
    change.RowCount = height;
    // The view collapses its selection onto the current cell, moved inside its counts, whenever
    // a count really changes: the column count first, while the row count is still the old one.
    // A selection left reaching past the stored level (by a Paste into hidden cells, where no
    // count changed) collapses too, so every command keeps acting on cells that exist.
    const auto inside = [](TCellPos cell, int columns, int rows) {
        return TCellPos{std::clamp(cell.Column, 0, columns - 1), std::clamp(cell.Row, 0, rows - 1)};
    };
    bool collapse =
        selection.Right >= FLevel.ColumnCount() || selection.Bottom >= FLevel.StoredHeight();
    if (width != FWidth) {
        current = inside(current, width, FHeight);
        collapse = true;
    }
    if (height != FHeight) {
        collapse = true;
    }
    if (collapse) {
        current = inside(current, width, height);
        change.Selection = TGridRect{current.Column, current.Row, current.Column, current.Row};
    }
    FWidth = width;
    FHeight = height;
}

TWholeLevelChange TLevelDocument::NewLevel(const TGridRect& selection, TCellPos current) {
    ResetLevel(FLevel, FUndoLevel);
    TWholeLevelChange fresh;
    ShowWholeLevel(fresh.Change, NewLevelSize, NewLevelSize, selection, current);
    Snapshot(fresh.Change);
    return fresh;
}

TLevelChange TLevelDocument::TakeUndoSnapshot() {
    TLevelChange change;
    Snapshot(change);
    return change;
}

TLevelChange TLevelDocument::PlaceTile(const TGridRect& selection, int position) {
    TLevelChange change;
    Snapshot(change);
    const TPlacement placement = lodeforge::PlaceTile(FLevel, selection, position);
    if (!placement.SingleInstance) {
        change.Cells.push_back(selection);
        return change;
    }
    change.Cells.reserve(placement.Emptied.size() + 1);
    for (const TCellPos& cell : placement.Emptied) {
        change.Cells.push_back({cell.Column, cell.Row, cell.Column, cell.Row});
    }
    const TCellPos& placed = placement.Placed;
    change.Cells.push_back({placed.Column, placed.Row, placed.Column, placed.Row});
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
    RedoLevel(FLevel, FUndoLevel, FUndoState);
    change.AllCells = true;
    change.Undo = FUndoState;
    return change;
}

TLevelChange TLevelDocument::SetWidth(int width) {
    TLevelChange change;
    if (ChangeLevelWidth(FLevel, FUndoLevel, width)) {
        change.ColumnCount = width;
        FWidth = width;
    } else {
        change.Notice = RefusalNotice(WidthRefusal(FLevel, width), "Width", width, "wide");
    }
    return change;
}

TLevelChange TLevelDocument::SetHeight(int height) {
    TLevelChange change;
    if (ChangeLevelHeight(FLevel, FUndoLevel, height)) {
        change.RowCount = height;
        FHeight = height;
    } else {
        change.Notice = RefusalNotice(HeightRefusal(FLevel, height), "Height", height, "high");
    }
    return change;
}

TWholeLevelChange TLevelDocument::LoadMap(const TMapFile& map, const TLevelProperties& shown,
                                          const TGridRect& selection, TCellPos current) {
    TWholeLevelChange loaded{LoadedProperties(map, shown), {}};
    // The loaded level already covers what the fields will show.
    LoadLevel(map, FLevel);
    ShowWholeLevel(loaded.Change, loaded.Properties.Width, loaded.Properties.Height, selection,
                   current);
    Snapshot(loaded.Change);
    return loaded;
}

}  // namespace lodeforge
