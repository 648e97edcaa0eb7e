/*
 * Runs the editing commands on a level grid and reports in a TLevelChange what the view has to
 * show. A command that changes cells first takes a snapshot of the level, then edits it, then has
 * the difference between the two made into a history entry, which Keep passes to the saved state,
 * the tile counts and the history. A stroke spreads that path over several calls, its change
 * staying open in FOpenChange until EndStroke or another command records it. An open change has to
 * be recorded before the snapshot is overwritten or exchanged, since the cells before it are held
 * there. The width and height go their own way through SetSide, with no snapshot taken and no
 * history entry.
 */
#include "editing/LevelDocument.h"

#include <algorithm>

#include "common/IntegerText.h"
#include "document/BlockClipboard.h"

namespace lodeforge {

namespace {

// Why a width or height was not taken, for the status bar; empty when it was, or was ignored.
std::string RefusalNotice(TSizeRefusal refusal, const char* side, int value, const char* extent) {
    const std::string what = std::string(side) + " " + GroupedDigits(value) + " refused: ";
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

// A palette position as the history names it.
std::string TileName(int position) {
    return std::string(CellName(position));
}

TCellPos TopLeft(const TGridRect& rect) {
    return {rect.Left, rect.Top};
}

}  // namespace

// An uncounted name is the command alone: Tile and From are dropped with the count, which is how
// the entries of ReturnTo read. Column and Row are printed as stored, counting from 0.
std::string EntryName(const TChangeName& name, long long cellsChanged) {
    if (!name.Counted) {
        return name.Command;
    }
    std::string text = name.Command + ": ";
    if (!name.Tile.empty()) {
        text += name.Tile + ", ";
    }
    text += CellCount(cellsChanged);
    if (name.From) {
        text += " from Column " + std::to_string(name.From->Column) + ", Row " +
                std::to_string(name.From->Row);
    }
    return text;
}

// Works on its own copy of `shown`: the title and the size are overwritten in any case, the
// terrain, the background and the water type only where the map gives something readable.
TLevelProperties LoadedProperties(const TMapFile& map, TLevelProperties shown) {
    shown.Title = map.Title;
    if (map.TerrainNumber) {
        shown.Terrain = ChooserPosition(*map.TerrainNumber, TerrainTypeCount);
    }
    if (map.BackgroundNumber) {
        shown.Background = ChooserPosition(*map.BackgroundNumber, BackgroundTypeCount);
    }
    // The position read is used as an index without a check, so ReadWaterType must give one within
    // WaterTypes or no value.
    if (const std::optional<int> water = ReadWaterType(map.WaterLine)) {
        shown.WaterType = std::string(WaterTypes[static_cast<std::size_t>(*water)]);
    }
    shown.Width = FieldValue(map.Width);
    shown.Height = FieldValue(map.Height);
    return shown;
}

TLevelDocument::TLevelDocument() {
    // The remaining state comes from the member initializers: FWidth and FHeight are NewLevelSize
    // already, and the tile counts start out not valid, so the first TileCounts() counts them.
    ResetLevel(FLevel, FUndoLevel);
    FHistory.Start("New Level");
}

// Every command that takes the snapshot ends a stroke being drawn: what the stroke would paint
// afterwards would not be in the snapshot. The stroke's change is recorded first, while the
// snapshot still holds the cells before it.
void TLevelDocument::Snapshot(TLevelChange& change) {
    RecordChange();
    FStroke.reset();
    // FSaved is told on both sides of the copy: here while FUndoLevel still holds the cells about
    // to be overwritten, and again once it holds the level's.
    FSaved.LevelCopyingOverSnapshot(FUndoLevel);
    // The qualifier is needed: inside the class the plain name means the member TakeUndoSnapshot,
    // which hides the free function. The same goes for PlaceTile, ReplaceTile and UndoLevel below.
    lodeforge::TakeUndoSnapshot(FLevel, FUndoLevel, FUndoState);
    // From here FUndoLevel has cells of its own. Were the flag left set, UndoLevel() would go on
    // answering with FLevel, and comparing the two would find no change at all.
    FSnapshotIsLevel = false;
    // The snapshot now equals the level, so the newest entry no longer describes the difference
    // between them. Keep sets the flag again, and Exchange relies on it.
    FNewestIsSnapshotChange = false;
    FSaved.LevelCopiedOverSnapshot();
    change.Undo = FUndoState;
}

void TLevelDocument::SnapshotOfNewLevel(TLevelChange& change) {
    RecordChange();
    FStroke.reset();
    // What TakeUndoSnapshot would make of the commands, without the copy.
    FUndoState.UndoEnabled = true;
    FUndoState.RedoEnabled = false;
    // FUndoLevel is left with whatever it held, and UndoLevel() answers with FLevel instead. The
    // real copy is made by the next Snapshot, which a command calls before it touches a cell.
    FSnapshotIsLevel = true;
    FNewestIsSnapshotChange = false;
    change.Undo = FUndoState;
}

// The snapshot comes first because it records the change that is open. With the new change opened
// before it, Snapshot would record that one, still without cells, and close it.
void TLevelDocument::BeginChange(TLevelChange& change, TChangeName name) {
    Snapshot(change);
    FOpenChange = TOpenChange{std::move(name), {}, {}, false};
}

// Without an open change the report is dropped. AllCells stands for the whole level only when no
// cells are listed; with a list, as ReturnTo gives, the list narrows what is compared. Once the
// open change has AllCells, it keeps it until it is recorded.
void TLevelDocument::NoteChange(const TLevelChange& change) {
    if (!FOpenChange) {
        return;
    }
    if (change.AllCells && change.Cells.empty()) {
        FOpenChange->AllCells = true;
    } else {
        FOpenChange->Cells.insert(FOpenChange->Cells.end(), change.Cells.begin(),
                                  change.Cells.end());
        FOpenChange->Emptied.insert(FOpenChange->Emptied.end(), change.Emptied.begin(),
                                    change.Emptied.end());
    }
}

void TLevelDocument::RecordChange() {
    if (!FOpenChange) {
        return;
    }
    // The change is moved out and closed before it is recorded, so it goes in once. With none open
    // the method does nothing, which lets commands call it without asking first.
    TOpenChange open = std::move(*FOpenChange);
    FOpenChange.reset();
    Record(open.Name, open.AllCells ? nullptr : &open.Cells, open.Emptied);
}

void TLevelDocument::EndChange(const TLevelChange& change) {
    // A change of one step is recorded from the cells it reports, without a copy of them (a
    // single-instance tile's thousands of emptied copies).
    if (FOpenChange && FOpenChange->Cells.empty() && FOpenChange->Emptied.empty() &&
        !FOpenChange->AllCells && !(change.AllCells && change.Cells.empty())) {
        // The name has to leave FOpenChange before the reset on the next step destroys it.
        const TChangeName name = std::move(FOpenChange->Name);
        FOpenChange.reset();
        // In one step, the emptied cells are the copies of one tile that its placement emptied
        // (the tile went to a cell of Cells): the history takes them so, without reading them.
        std::optional<TCell> emptiedFrom;
        const TCellPos* first = change.Emptied.empty() ? nullptr : &change.Emptied.front();
        if (first != nullptr && UndoLevel().Contains(first->Column, first->Row)) {
            emptiedFrom = UndoLevel()[first->Column][first->Row];
        }
        Record(name, &change.Cells, change.Emptied, emptiedFrom);
        return;
    }
    NoteChange(change);
    RecordChange();
}

// Wraps a command done in one step: `editCells` is called once, between the snapshot and the
// recording, and adds to `change` the cells it wrote. An edit that writes nothing still takes the
// snapshot and is recorded, so a command that should leave Undo alone has to find that out before
// it begins.
template <typename TEditCells>
TLevelChange TLevelDocument::Edit(TChangeName name, TEditCells editCells) {
    TLevelChange change;
    BeginChange(change, std::move(name));
    editCells(change);
    EndChange(change);
    return change;
}

void TLevelDocument::Record(const TChangeName& name, const std::vector<TGridRect>* regions,
                            const std::vector<TCellPos>& emptied,
                            std::optional<TCell> emptiedFrom) {
    // UndoLevel() must still hold the cells from before the change; the entry is the difference
    // from there to FLevel, looked for in the regions and the emptied cells only.
    Keep(name, CellChanges(UndoLevel(), FLevel, regions, FHistory.Spare(), emptied, emptiedFrom));
}

void TLevelDocument::Keep(const TChangeName& name, THistoryEntry cells) {
    // Every change is recorded after the snapshot taken at its beginning, before any other: the
    // level differs from the snapshot by exactly this change's cells.
    FNewestIsSnapshotChange = true;
    FSaved.Recorded(cells, UndoLevel());
    // Counts that are not valid are left alone: adding one change to them would not make them
    // right, and TileCounts() counts afresh then.
    if (FKeepTileCounts && FTileCountsValid) {
        FTileCounts.Apply(cells);
    }
    // The text is made in a step of its own because the arguments of one call have no fixed order:
    // `cells` could be moved from before its count is read. For the same reason the saved state
    // and the tile counts read the entry before the history takes it.
    std::string what = EntryName(name, cells.CellsChanged);
    FHistory.Add(std::move(what), std::move(cells));
}

const TTileCounts& TLevelDocument::TileCounts() {
    if (!FTileCountsValid || !FKeepTileCounts) {
        FTileCounts.Recount(FLevel, FWidth, FHeight);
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

// Reads FWidth and FHeight, so they must hold the new size already when it is called.
void TLevelDocument::CountArea() {
    if (FKeepTileCounts && FTileCountsValid) {
        FTileCounts.Resize(FLevel, FWidth, FHeight);
    } else {
        FTileCountsValid = false;
    }
}

// An ordinary tile reports the whole rectangle; a single-instance tile only the cell it landed in
// and the copies it emptied. Placed over columns 2 to 5 and rows 3 to 4, such a tile landing in
// its top-left cell reports {2, 3, 2, 3}.
void TLevelDocument::AddPlacement(TPlacement placement, const TGridRect& rect,
                                  TLevelChange& change) {
    if (!placement.SingleInstance) {
        change.Cells.push_back(rect);
        return;
    }
    // The first list, which can be thousands of cells long, is moved in whole; only a further
    // placement in the same change has to copy.
    if (change.Emptied.empty()) {
        change.Emptied = std::move(placement.Emptied);
    } else {
        change.Emptied.insert(change.Emptied.end(), placement.Emptied.begin(),
                              placement.Emptied.end());
    }
    const TCellPos& placed = placement.Placed;
    change.Cells.push_back({placed.Column, placed.Row, placed.Column, placed.Row});
}

// The width and height must be at least 1, since std::clamp needs an upper bound not below the
// lower one.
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
    // The old row count matters when the new one is larger: with the height going from 30 to 40, a
    // current cell in row 35 ends in row 29 if the width changes too, but stays in row 35 if only
    // the height does.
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
    // Set last, as the comparisons above need the size the view showed before.
    FWidth = width;
    FHeight = height;
}

TWholeLevelChange TLevelDocument::NewLevel(const TGridRect& selection, TCellPos current) {
    // Has to come before the reset: left open, the change would be recorded by the Snapshot below,
    // which would look for its cells in two grids that no longer hold them.
    RecordChange();
    ResetLevel(FLevel, FUndoLevel);
    FSaved.LevelReplaced();
    TakeProperties(TLevelProperties());
    TWholeLevelChange fresh;
    ShowWholeLevel(fresh.Change, NewLevelSize, NewLevelSize, selection, current);
    Snapshot(fresh.Change);
    FHistory.Start("New Level");
    FTileCountsValid = false;
    // Read after ShowWholeLevel, which sets the width and height that go into it.
    fresh.Properties = Properties();
    return fresh;
}

TLevelChange TLevelDocument::TakeUndoSnapshot() {
    TLevelChange change;
    Snapshot(change);
    return change;
}

// Takes a snapshot and records an entry even when the selection holds the tile already, unlike
// PaintRectangle, which asks PlacementChangesCells first.
TLevelChange TLevelDocument::PlaceTile(const TGridRect& selection, int position) {
    return Edit({"Place", TileName(position), TopLeft(selection)}, [&](TLevelChange& change) {
        AddPlacement(lodeforge::PlaceTile(FLevel, selection, position), selection, change);
    });
}

TLevelChange TLevelDocument::Clear(const TGridRect& selection, std::string_view command) {
    return Edit({std::string(command), {}, {}}, [&](TLevelChange& change) {
        ClearCells(FLevel, selection);
        change.Cells.push_back(selection);
    });
}

// The entry is placed at the first rectangle's top-left cell, or nowhere for an empty list. The
// fills are applied in the order given, so where two overlap the later one stands.
TLevelChange TLevelDocument::PutCells(const std::vector<TCellFill>& fills, std::string command) {
    const std::optional<TCellPos> from =
        fills.empty() ? std::nullopt : std::optional(TopLeft(fills.front().Cells));
    return Edit({std::move(command), {}, from}, [&](TLevelChange& change) {
        for (const TCellFill& fill : fills) {
            if (IsEmptyCell(fill.Value)) {
                ClearCells(FLevel, fill.Cells);
                change.Cells.push_back(fill.Cells);
            } else {
                AddPlacement(lodeforge::PlaceTile(FLevel, fill.Cells, fill.Value), fill.Cells,
                             change);
            }
        }
        // Several single-instance tiles' copies, in the column then row order they are kept in.
        std::sort(change.Emptied.begin(), change.Emptied.end(),
                  [](const TCellPos& a, const TCellPos& b) {
                      return a.Column != b.Column ? a.Column < b.Column : a.Row < b.Row;
                  });
    });
}

TLevelChange TLevelDocument::ReplaceTile(const TGridRect& area, int from, int to) {
    return Edit({"Replace", TileName(from) + " by " + TileName(to), {}}, [&](TLevelChange& change) {
        const TReplacement replacement = lodeforge::ReplaceTile(FLevel, area, from, to);
        // With no match no cells are reported, so EndChange has nothing to compare, though the
        // snapshot has been taken by now.
        if (replacement.Matches == 0) {
            return;
        }
        change.Cells.reserve(replacement.Emptied.size() + 1);
        change.Cells.push_back(area);
        for (const TCellPos& cell : replacement.Emptied) {
            // A cell emptied inside the area is covered by the area itself. With an area from (0,
            // 0) to (9, 9), an emptied cell (4, 4) adds nothing, while (12, 3) is added as {12, 3,
            // 12, 3}.
            if (!area.Contains(cell.Column, cell.Row)) {
                change.Cells.push_back({cell.Column, cell.Row, cell.Column, cell.Row});
            }
        }
    });
}

TLevelChange TLevelDocument::ReturnTo(int index) {
    // A stroke still being drawn goes in first, one entry before those the index counts.
    if (FOpenChange) {
        // Recorded here and not left to the Snapshot in Edit, which would add the stroke's entry
        // only after the range check and the naming: index 2 would by then mean the entry before
        // the one asked for. Counted up to 3, it still means the same entry.
        RecordChange();
        ++index;
    }
    if (index < 0 || index >= FHistory.Count()) {
        return {};
    }
    // The name is read from the history before the return adds its own entry. The last `false`
    // leaves the cell count out of it.
    return Edit({"Return to " + FHistory.Newest(index).What, {}, {}, false},
                [&](TLevelChange& change) {
                    // Repainted as a whole; the history looks only at the cells written.
                    change.Cells = FHistory.ReturnTo(FLevel, index);
                    change.AllCells = true;
                });
}

// Changes no cell, so it takes no snapshot, ends no stroke and leaves Undo as it is.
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
    TLevelChange change;
    BeginChange(change, {"Paste", {}, TopLeft(selection)});
    // The view repaints every cell written, now selected; the history looks only through the
    // columns the block changed.
    TLevelChange written;
    // When nothing could be written, the selection stays where it was and no rectangle is
    // reported, but the change begun above is still ended and recorded.
    if (const std::optional<TGridRect> pasted =
            PasteBlock(FLevel, FClipBlock, selection.Left, selection.Top, &written.Cells)) {
        change.Selection = *pasted;
        change.Cells.push_back(*pasted);
    }
    EndChange(written);
    return change;
}

TLevelChange TLevelDocument::Undo() {
    if (!FUndoState.UndoEnabled) {
        return {};
    }
    return Exchange("Undo", lodeforge::UndoLevel);
}

TLevelChange TLevelDocument::Redo() {
    if (!FUndoState.RedoEnabled) {
        return {};
    }
    return Exchange("Redo", lodeforge::RedoLevel);
}

TLevelChange TLevelDocument::Exchange(const char* what, void (*exchange)(TLevelGrid&, TLevelGrid&,
                                                                         TUndoAvailability&)) {
    TLevelChange change;
    // A stroke's change must be recorded before the exchange: afterwards the snapshot would no
    // longer hold the cells before it. The entry recorded here is then the one to be inverted
    // below.
    RecordChange();
    FStroke.reset();
    if (FSnapshotIsLevel) {
        // The snapshot is the level: exchanging them changes no cell, only the commands.
        exchange(FLevel, FLevel, FUndoState);
        // An empty list and not null: null would have the whole level compared.
        static const std::vector<TGridRect> NoCells;
        Record({what, {}, {}}, &NoCells);
    } else {
        // The cells the exchange changes are those of the change it takes back (or brings
        // back), each going the other way: recorded so, without comparing the two grids. While
        // the history holds no such change (the snapshot taken alone, its entry let go), the
        // grids are compared: the exchange leaves the cells before it in the snapshot.
        std::optional<THistoryEntry> exchanged;
        // A change that took a cell from 3 to 7 is kept here as 7 to 3. That entry is then the
        // newest, and Keep sets the flag again, so a Redo straight after inverts it to 3 to 7,
        // again without comparing the grids.
        if (FNewestIsSnapshotChange && FHistory.Count() > 1) {
            exchanged = InverseChange(FHistory.Newest(0), FHistory.Spare());
        }
        // FSaved is called before and after the exchange, as around the copy in Snapshot, since
        // the two grids trade their cells in between.
        FSaved.LevelAndSnapshotSwapping(FLevel, FUndoLevel);
        exchange(FLevel, FUndoLevel, FUndoState);
        FSaved.LevelAndSnapshotSwapped();
        if (exchanged) {
            Keep({what, {}, {}}, std::move(*exchanged));
        } else {
            Record({what, {}, {}}, nullptr);
        }
    }
    change.AllCells = true;
    change.Undo = FUndoState;
    return change;
}

// ---- The properties ----

TLevelProperties TLevelDocument::Properties() const {
    TLevelProperties properties;
    properties.Title = FTitle;
    properties.Terrain = FTerrain;
    properties.Background = FBackground;
    properties.WaterType = FWaterType;
    properties.Width = FWidth;
    properties.Height = FHeight;
    return properties;
}

void TLevelDocument::SetTitle(std::string title) {
    FTitle = std::move(title);
}

void TLevelDocument::SetTerrain(int terrain) {
    FTerrain = terrain >= 0 && terrain < TerrainTypeCount ? terrain : -1;
}

void TLevelDocument::SetBackground(int background) {
    FBackground = background >= 0 && background < BackgroundTypeCount ? background : -1;
}

void TLevelDocument::SetWaterType(std::string waterType) {
    FWaterType = std::move(waterType);
}

// Terrain and background go through their setters, so a position naming no entry becomes -1 here
// too. The width and height are left alone, as ShowWholeLevel still has to compare the old ones.
void TLevelDocument::TakeProperties(const TLevelProperties& properties) {
    FTitle = properties.Title;
    SetTerrain(properties.Terrain);
    SetBackground(properties.Background);
    FWaterType = properties.WaterType;
    // An edit begun on the level before must not outlive it: settling it could bring back that
    // level's size.
    FWidthEdit.reset();
    FHeightEdit.reset();
}

// ---- The size ----

TLevelChange TLevelDocument::SetWidth(int width) {
    // Only the first value opens the edit. On a level 40 wide, typing 120 asks for 1, 12 and 120
    // in turn: Begun stays 40 while Asked ends at 120.
    if (!FWidthEdit) {
        FWidthEdit = TSizeEdit{FWidth, width};
    }
    FWidthEdit->Asked = width;
    return SetSide(true, width);
}

TLevelChange TLevelDocument::SetHeight(int height) {
    if (!FHeightEdit) {
        FHeightEdit = TSizeEdit{FHeight, height};
    }
    FHeightEdit->Asked = height;
    return SetSide(false, height);
}

// The document's size and the reported count follow only when the grid took the value. Otherwise
// both keep what they had, and the refusal is asked for just to word the notice, which stays empty
// for an ignored value.
TLevelChange TLevelDocument::SetSide(bool width, int value) {
    TLevelChange change;
    if (width ? ChangeLevelWidth(FLevel, FUndoLevel, value)
              : ChangeLevelHeight(FLevel, FUndoLevel, value)) {
        (width ? change.ColumnCount : change.RowCount) = value;
        (width ? FWidth : FHeight) = value;
        CountArea();
    } else if (width) {
        change.Notice = RefusalNotice(WidthRefusal(FLevel, value), "Width", value, "wide");
    } else {
        change.Notice = RefusalNotice(HeightRefusal(FLevel, value), "Height", value, "high");
    }
    return change;
}

TLevelChange TLevelDocument::SettleWidth() {
    return SettleSide(true);
}

TLevelChange TLevelDocument::SettleHeight() {
    return SettleSide(false);
}

TLevelChange TLevelDocument::SettleSide(bool width) {
    std::optional<TSizeEdit>& edit = width ? FWidthEdit : FHeightEdit;
    if (!edit) {
        return {};
    }
    // Copied because `edit` refers to the member that the next step empties.
    const TSizeEdit ended = *edit;
    edit.reset();
    // A reference, so that after SetSide below it shows whether the value was taken.
    const int& side = width ? FWidth : FHeight;
    const int settled = FieldValue(ended.Asked);
    if (settled == side) {
        return {};
    }
    TLevelChange change = SetSide(width, settled);
    // With an edit begun at 40 and a 12 taken on the way, a refused last value leaves the side at
    // 12; it is neither the value asked nor 40, so 40 is set again. Had the side stayed at 40,
    // there would be nothing to bring back.
    if (side != settled && side != ended.Begun) {
        // Not taken: the level goes back to the size it had before the field was edited, which
        // its stored cells still cover.
        std::string notice = std::move(change.Notice);
        change = SetSide(width, ended.Begun);
        change.Notice = std::move(notice);
    }
    return change;
}

// Comes to the same size as SettleSide by asking for the refusal instead of trying the value, so
// the two have to be changed together.
int TLevelDocument::SettledSide(bool width) const {
    const std::optional<TSizeEdit>& edit = width ? FWidthEdit : FHeightEdit;
    const int side = width ? FWidth : FHeight;
    if (!edit) {
        return side;
    }
    const int settled = FieldValue(edit->Asked);
    if (settled == side) {
        return side;
    }
    const TSizeRefusal refusal =
        width ? WidthRefusal(FLevel, settled) : HeightRefusal(FLevel, settled);
    return refusal == TSizeRefusal::None ? settled : edit->Begun;
}

TLevelProperties TLevelDocument::SettledProperties() const {
    TLevelProperties properties = Properties();
    properties.Width = SettledSide(true);
    properties.Height = SettledSide(false);
    return properties;
}

TLevelChange TLevelDocument::TakeSize(int width, int height) {
    FWidthEdit.reset();
    FHeightEdit.reset();
    TLevelChange change;
    if (FieldValue(width) != FWidth) {
        change = SetSide(true, FieldValue(width));
    }
    // The height is judged after the width has been dealt with, so on the level as that left it.
    // Of two refusals only the width's is told, as there is room for one notice.
    if (FieldValue(height) != FHeight) {
        TLevelChange rows = SetSide(false, FieldValue(height));
        change.RowCount = rows.RowCount;
        if (change.Notice.empty()) {
            change.Notice = std::move(rows.Notice);
        }
    }
    return change;
}

TWholeLevelChange TLevelDocument::LoadMap(const TMapFile& map, const TGridRect& selection,
                                          TCellPos current) {
    return LoadMap(map, Properties(), selection, current);
}

TWholeLevelChange TLevelDocument::LoadMap(const TMapFile& map, const TLevelProperties& shown,
                                          const TGridRect& selection, TCellPos current) {
    // Worked out before anything is replaced: in the shorter overload `shown` is the properties of
    // the level about to go.
    TWholeLevelChange loaded{LoadedProperties(map, shown), {}};
    RecordChange();  // before the level it changed goes
    // The loaded level already covers what the fields will show.
    LoadLevel(map, FLevel);
    FSaved.LevelReplaced();
    TakeProperties(loaded.Properties);
    // Needs the new level in FLevel, to see whether the selection reaches past it, together with
    // the old FWidth and FHeight, to see whether a count changes.
    ShowWholeLevel(loaded.Change, loaded.Properties.Width, loaded.Properties.Height, selection,
                   current);
    SnapshotOfNewLevel(loaded.Change);
    FHistory.Start("Open");
    FTileCountsValid = false;
    return loaded;
}

// ---- The painting tools ----

TLevelChange TLevelDocument::BeginBrush(TCellPos cell, int position) {
    return BeginStroke("Brush", cell, position);
}

TLevelChange TLevelDocument::BeginEraser(TCellPos cell) {
    return BeginStroke("Eraser", cell, -1);
}

// Opens the stroke whether or not its first cell changes. If it does not, Begun stays false, no
// snapshot is taken, and a later cell can still begin the change.
TLevelChange TLevelDocument::BeginStroke(std::string_view label, TCellPos cell, int position) {
    FStroke = TStroke{label, CellOfPosition(position), IsSingleInstanceTile(position), cell};
    TLevelChange change;
    const TGridRect first{cell.Column, cell.Row, cell.Column, cell.Row};
    if (FStroke->SingleInstance && FLevel.Contains(cell.Column, cell.Row) &&
        FLevel[cell.Column][cell.Row] != FStroke->Value) {
        // Read before the tile is placed over it, so that the cell can get its value back when the
        // stroke moves the tile on. A cell holding the tile already leaves Covered empty.
        FStroke->Covered = FLevel[cell.Column][cell.Row];
    }
    if (PlacementChangesCells(FLevel, first, position)) {
        BeginStrokeChange(change);
        AddPlacement(lodeforge::PlaceTile(FLevel, first, position), first, change);
        NoteChange(change);
    }
    return change;
}

void TLevelDocument::BeginStrokeChange(TLevelChange& change) {
    if (FStroke->Begun) {
        return;
    }
    // A copy, because BeginChange takes a snapshot and that resets FStroke; the copy is put back
    // at the end, marked as begun. The name uses the stroke's first cell even when a later one was
    // the first to change.
    TStroke stroke = *FStroke;
    TChangeName name{std::string(stroke.Label), {}, stroke.First};
    if (stroke.Stamp) {
        name.Tile = std::to_string(FStamp.Block.Columns) + " x " +
                    std::to_string(FStamp.Block.Rows) + " block";
    } else if (!IsEmptyCell(stroke.Value)) {
        name.Tile = TileName(stroke.Value);
    }
    BeginChange(change, std::move(name));  // which ends any stroke: this one goes on
    stroke.Begun = true;
    FStroke = stroke;
}

TLevelChange TLevelDocument::ContinueStroke(const std::vector<TCellPos>& cells) {
    TLevelChange change;
    if (!FStroke || cells.empty()) {
        return change;
    }
    if (FStroke->Stamp) {
        for (const TCellPos& cell : cells) {
            StampAt(cell, change);
        }
    } else if (FStroke->SingleInstance) {
        // The tile goes straight from the cell it stands in to the last one crossed; the cells
        // between are not written.
        if (cells.back() != FStroke->Last) {
            BeginStrokeChange(change);
            change.Cells =
                MoveTile(FLevel, FStroke->Last, cells.back(), FStroke->Value, FStroke->Covered);
            NoteChange(change);
        }
    } else if (AnyCellDiffers(FLevel, cells, FStroke->Value)) {
        BeginStrokeChange(change);
        change.Cells = PaintCells(FLevel, cells, FStroke->Value);
        NoteChange(change);
    }
    // Moved on even when nothing was painted. FStroke can still be used here because
    // BeginStrokeChange puts it back.
    FStroke->Last = cells.back();
    return change;
}

// The stroke's change is recorded as one.
void TLevelDocument::EndStroke() {
    // A stroke that changed no cell has no open change, so this records nothing for it.
    RecordChange();
    FStroke.reset();
}

TLevelChange TLevelDocument::BeginStamp(TCellPos cell) {
    TLevelChange change;
    if (!FPasteEnabled) {
        return change;
    }
    FStroke = TStroke{"Stamp", EmptyCell, false, cell};
    FStroke->Stamp = true;
    FStamp.Block = StampOf(FClipBlock);
    FStamp.Stroke = StampStrokeOf(FStamp.Block);
    // FStamp outlives the stroke: copies left from an earlier one would keep this one from
    // stamping there.
    FStamp.Copies.clear();
    StampAt(cell, change);
    return change;
}

void TLevelDocument::StampAt(TCellPos cell, TLevelChange& change) {
    // Both ends are inclusive: a block of 3 x 2 at (10, 5) covers columns 10 to 12 and rows 5 to
    // 6, so a next copy at (12, 6) overlaps it and one at (13, 5) does not.
    const TGridRect copy{cell.Column, cell.Row, cell.Column + FStamp.Block.Columns - 1,
                         cell.Row + FStamp.Block.Rows - 1};
    const auto overlaps = [&copy](const TGridRect& other) {
        return copy.Left <= other.Right && other.Left <= copy.Right && copy.Top <= other.Bottom &&
               other.Top <= copy.Bottom;
    };
    // The newest copies lie nearest: most cells of a drag are refused by the last one.
    if (std::any_of(FStamp.Copies.rbegin(), FStamp.Copies.rend(), overlaps) ||
        !StampArea(FLevel, FStamp.Block, cell, FWidth, FHeight)) {
        return;
    }
    // Kept before asking whether any cell would change: a copy landing on equal cells still takes
    // its place, so the spacing of the later ones does not depend on what the level held.
    FStamp.Copies.push_back(copy);
    if (!StampChangesCells(FLevel, FStamp.Block, cell, FWidth, FHeight, FStamp.Stroke)) {
        return;
    }
    BeginStrokeChange(change);
    // Noted apart from `change`, which gathers the copies of a whole ContinueStroke call: noting
    // that one after each copy would add the earlier copies' cells again.
    TLevelChange stamped;
    if (const std::optional<TStamping> stamping =
            StampBlock(FLevel, FStamp.Block, cell, FWidth, FHeight, FStamp.Stroke)) {
        stamped.Cells = stamping->Emptied;
        stamped.Cells.push_back(stamping->Written);
    }
    NoteChange(stamped);
    change.Cells.insert(change.Cells.end(), stamped.Cells.begin(), stamped.Cells.end());
}

TLevelChange TLevelDocument::PaintRectangle(const TGridRect& rect, int position) {
    TLevelChange change;
    if (PlacementChangesCells(FLevel, rect, position)) {
        BeginChange(change, {"Rectangle", TileName(position), TopLeft(rect)});
        AddPlacement(lodeforge::PlaceTile(FLevel, rect, position), rect, change);
        EndChange(change);
    }
    return change;
}

TLevelChange TLevelDocument::Fill(TCellPos cell, int position, int columns, int rows) {
    TLevelChange change;
    const TGridRect clicked{cell.Column, cell.Row, cell.Column, cell.Row};
    // The bounds come first, so a click outside the given columns and rows ends here without a
    // snapshot. A cell holding the tile already ends here too, so the flood fill does not start
    // with equal values before and after.
    if (cell.Column >= columns || cell.Row >= rows ||
        !PlacementChangesCells(FLevel, clicked, position)) {
        return change;  // nothing to fill
    }
    BeginChange(change, {"Fill", TileName(position), cell});
    // This placement can empty copies elsewhere, which the fill's stretches could not describe, so
    // it is recorded the usual way through EndChange.
    if (IsSingleInstanceTile(position)) {
        AddPlacement(lodeforge::PlaceTile(FLevel, clicked, position), clicked, change);
        EndChange(change);
        return change;
    }
    // The fill knows every cell it changed, from which value to which: the history takes its
    // stretches as they are, without comparing the region with the snapshot.
    const TCell before = FLevel[cell.Column][cell.Row];
    const TCell after = CellOfPosition(position);
    std::vector<TGridRect> stretches;
    if (const std::optional<TGridRect> filled =
            FloodFill(FLevel, cell, after, columns, rows, &stretches)) {
        change.Cells.push_back(*filled);
    }
    // The fill hands its entry to Keep directly, so it has to close the open change itself. Left
    // open, the change would be recorded a second time, without cells, when the next command
    // begins.
    const TChangeName name = std::move(FOpenChange->Name);
    FOpenChange.reset();
    Keep(name, FilledChange(std::move(stretches), before, after, FHistory.Spare()));
    return change;
}

}  // namespace lodeforge
