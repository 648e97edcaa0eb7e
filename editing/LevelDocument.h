#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/GridRect.h"
#include "document/CellEditing.h"
#include "document/ChangeHistory.h"
#include "document/LevelGrid.h"
#include "document/LevelProperties.h"
#include "document/Stamp.h"
#include "document/TileCounts.h"
#include "document/UndoSnapshot.h"
#include "editing/SavedLevel.h"
#include "mapformat/MapFile.h"

namespace lodeforge {

// What an operation of the level document changed, for the view to show: which cells to
// repaint, where the selection goes, the grid's column and row counts and which commands are
// available. A member without a value was left alone.
struct TLevelChange {
    bool AllCells = false;         // any cell may have changed: repaint every one in view
    std::vector<TGridRect> Cells;  // otherwise these cells changed; with AllCells, the cells
                                   // that changed when they are known, for the history
    // Single cells that changed as well, before Cells, in column then row order: the copies a
    // single-instance tile emptied, thousands of them on a large level.
    std::vector<TCellPos> Emptied;
    std::optional<TGridRect> Selection;
    std::optional<int> ColumnCount;  // the grid view shows this many columns
    std::optional<int> RowCount;
    std::optional<TUndoAvailability> Undo;
    std::optional<bool> PasteEnabled;
    std::string Notice;  // why a width or height was not taken; empty when there is nothing to say
    friend bool operator==(const TLevelChange&, const TLevelChange&) = default;
};

// How a history entry names a change: the command, the tile, the number of cells it changed and
// where it began ("Brush: Ladder, 14 cells from Column 30, Row 5"; "Cut: 12 cells"; "Replace:
// Terrain by Steel Crate, 782,310 cells").
struct TChangeName {
    std::string Command;           // "Brush", "Cut", "Replace"...
    std::string Tile;              // "Ladder", "Terrain by Steel Crate"; empty: none to name
    std::optional<TCellPos> From;  // where it began, for the changes made at one place
    bool Counted = true;           // the number of cells changed is part of the name
};
std::string EntryName(const TChangeName& name, long long cellsChanged);

// A whole level put in place by New Level or a load: the properties the panel shows for it and
// what the view shows of it.
struct TWholeLevelChange {
    TLevelProperties Properties;
    TLevelChange Change;
};

// How a read map file sets the properties panel, which showed `shown` before: the header
// numbers select chooser entries (an unreadable number keeps the panel's choice, one naming no
// entry selects none), the water type comes from the fourth line (any other line keeps the
// panel's), and the size is clamped to the fields' range.
TLevelProperties LoadedProperties(const TMapFile& map, TLevelProperties shown);

// The level being edited, the whole of what a map file holds (its cells, title, terrain,
// background, water type, width and height), with its one-step undo, the copied block and the
// history of its changes: every editing command of the editor, each reporting what it changed.
// The window's grid and properties panel are views of it: an edit in a field is a command here,
// and what the panel shows comes from Properties(). The selection an
// operation acts on is the view's and is passed in; Paste and a load may move it.
class TLevelDocument {
  public:
    // A fresh level, as the window has it before its first New Level: no snapshot taken, Undo,
    // Redo and Paste unavailable.
    TLevelDocument();

    const TLevelGrid& Level() const { return FLevel; }
    const TLevelGrid& UndoLevel() const { return FSnapshotIsLevel ? FLevel : FUndoLevel; }
    const TLevelGrid& ClipBlock() const { return FClipBlock; }
    TUndoAvailability UndoState() const { return FUndoState; }
    bool PasteEnabled() const { return FPasteEnabled; }

    // The history of the level's changes; a stroke being drawn goes in when it ends.
    const TChangeHistory& History() const { return FHistory; }

    // The level's width and height as the view shows them: the last ones taken.
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }

    // The level's properties: what Save writes besides the cells. The width and height are the
    // last ones taken (Width, Height).
    TLevelProperties Properties() const;
    // The properties panel's commands. None changes a cell or takes part in undo. The title is
    // bytes, one a character, kept whole however long; a terrain or background position naming
    // no entry is kept as -1, none chosen.
    void SetTitle(std::string title);
    void SetTerrain(int terrain);
    void SetBackground(int background);
    void SetWaterType(std::string waterType);

    // A size field's editing: each value the field holds on the way (SetWidth, SetHeight) is
    // tried at once, and the first of them opens the field's edit, remembering the size the
    // level had then. Settling ends the edit as leaving the field does: the last value asked,
    // brought into the fields' range, is taken; when the level cannot take it (past the cell
    // cap), the level goes back to the size it had when the edit began, its cells intact.
    // Every road that takes the level out of the window settles first.
    TLevelChange SettleWidth();
    TLevelChange SettleHeight();
    // The properties as they will be once both sizes are settled, without settling them: what a
    // recovery copy written while the user types records.
    TLevelProperties SettledProperties() const;
    // A width and a height the level is given from outside the fields (a recovery copy's
    // record): each brought into the fields' range; a side the level cannot take keeps the size
    // it has. Ends any open edit of either field.
    TLevelChange TakeSize(int width, int height);

    // Discards both grids for a fresh 40 x 40 empty level with the default properties, takes
    // the snapshot of it and starts a new history ("New Level"). Nothing is saved of the fresh
    // level until MarkSaved. `selection` and `current` are the
    // view's: a selection that would reach past the fresh level, or whose counts change, collapses
    // onto the current cell.
    TWholeLevelChange NewLevel(const TGridRect& selection, TCellPos current);
    // Copies the level into the snapshot and makes Undo the available command. It records no
    // entry of its own: the level's cells do not change.
    TLevelChange TakeUndoSnapshot();
    // Snapshot, then palette position `position` (-1: nothing chosen) into the selection; a
    // single-instance tile also empties its other copies, all of which are reported.
    TLevelChange PlaceTile(const TGridRect& selection, int position);
    // Snapshot, then every selected cell emptied; the history names it `command` (Cut clears
    // as Clear Selection does).
    TLevelChange Clear(const TGridRect& selection, std::string_view command = "Clear");
    // The selected cells become the copied block; Paste becomes available.
    TLevelChange Copy(const TGridRect& selection);
    // Snapshot, then the block written from the selection's top-left cell, cut off at the stored
    // extent; the selection goes to the cells written. Nothing while Paste is unavailable.
    TLevelChange Paste(const TGridRect& selection);
    // The level exchanged with the snapshot; nothing while the command is unavailable.
    TLevelChange Undo();
    TLevelChange Redo();
    // Snapshot, then every cell of `area` holding palette position `from` (-1: empty) gets
    // position `to` (-1: empty), with the single-instance rule (ReplaceTile).
    TLevelChange ReplaceTile(const TGridRect& area, int from, int to);
    // Snapshot, then each rectangle given its cell value: empty, a tile, or a single-instance
    // tile by the rule of PlaceTile (its other copies emptied). One change, named `command` ("Take
    // Theirs": a merge's conflicts resolved by one side).
    struct TCellFill {
        TGridRect Cells;
        TCell Value = EmptyCell;
    };
    TLevelChange PutCells(const std::vector<TCellFill>& fills, std::string command);
    // Snapshot, then the cell values of the state right after history entry `index` (0: the
    // newest) come back; the level's shape stays. Recorded as a change of its own, so Undo takes
    // the return back. Nothing for an index the history does not hold.
    TLevelChange ReturnTo(int index);

    // The tile counts of the level's width and height. Kept up to date from each change as it is
    // recorded (a stroke's when it ends) while KeepTileCounts is on; counted afresh when asked
    // for after it was off.
    const TTileCounts& TileCounts();
    void KeepTileCounts(bool keep);
    // A width or height as a field holds it; an ignored value reports no count.
    TLevelChange SetWidth(int width);
    TLevelChange SetHeight(int height);
    // Replaces the level with the map's (LoadedLevel), which covers what the fields will show,
    // and takes the snapshot of it, so Undo never brings back cells of the level before. The
    // properties are the level's as the map sets them (LoadedProperties); the selection
    // collapses as for NewLevel. When memory runs out while the level is built, nothing has
    // changed. Starts a new history ("Open"); nothing is saved of the new level until MarkSaved
    // (the window marks a map opened from its file so).
    TWholeLevelChange LoadMap(const TMapFile& map, const TGridRect& selection, TCellPos current);
    // The same over `shown` as the properties the level had before (the tests' and the
    // benchmarks' way to load a map over given properties).
    TWholeLevelChange LoadMap(const TMapFile& map, const TLevelProperties& shown,
                              const TGridRect& selection, TCellPos current);

    // The painting tools. Each gesture is one change: its undo snapshot is taken before its first
    // cell changes, so Undo takes back the whole of it. A gesture that changes no cell (a stroke
    // over cells holding its tile already, a second click of a double-click) takes no snapshot
    // and leaves Undo and Redo as they were. The cells given lie within the level's width and
    // height.
    //
    // Brush: palette position `position` into `cell`, where the stroke begins. A single-instance
    // tile is first removed from the whole stored level, hidden cells included, as placing it
    // does, and then follows the stroke: it stays in the last cell the stroke crossed, and the
    // cells it crossed on the way keep what they held.
    TLevelChange BeginBrush(TCellPos cell, int position);
    // Eraser: a stroke that empties the cells it crosses.
    TLevelChange BeginEraser(TCellPos cell);
    // Stamp: the copied block with its top-left cell at `cell`, cut off at the level's width and
    // height, its single-instance tiles by their rule (StampBlock); the stroke stamps it again
    // at each cell it crosses where the copy would overlap none stamped in the stroke before,
    // and the last copy of a single-instance tile stays. Nothing while Paste is unavailable.
    TLevelChange BeginStamp(TCellPos cell);
    // The cells the pointer crossed since the last call, in order; nothing while no stroke is
    // open (none began, or another command ended it: a stroke never paints past an Undo).
    TLevelChange ContinueStroke(const std::vector<TCellPos>& cells);
    void EndStroke();
    bool StrokeOpen() const { return FStroke.has_value(); }
    // Rectangle: position `position` into `rect` by the rule of PlaceTile (a single-instance
    // tile lands in its top-left cell alone).
    TLevelChange PaintRectangle(const TGridRect& rect, int position);
    // Fill: the 4-connected region of cells holding the value of `cell` gets position
    // `position`, within the first `columns` x `rows` cells (the level's width and height). A
    // single-instance tile lands in `cell` alone, its other copies emptied.
    TLevelChange Fill(TCellPos cell, int position, int columns, int rows);

    // Whether the level is modified: the bytes Save would write now, from the level and its
    // properties, differ from what it would have written right after the last Save, Open or New
    // Level. The window marks those moments with MarkSaved and asks after each change it shows,
    // so every command, whatever it changes, is judged by the same rule.
    void MarkSaved() { FSaved.Record(FLevel, Properties(), FOpenChange.has_value()); }
    // No saved state to come back to (a level brought back from a recovery copy): the level is
    // modified until the next MarkSaved.
    void MarkUnsaved() { FSaved.Forget(); }
    bool Differs() const {
        return FSaved.Differs(FLevel, UndoLevel(), Properties(), FOpenChange.has_value());
    }

  private:
    // Every command that changes cells takes its snapshot here; a change still being recorded
    // (a stroke) is recorded first, while the snapshot still holds its cells before it.
    void Snapshot(TLevelChange& change);
    // A snapshot of a level just put in place whole, which is the level itself until the next
    // snapshot: none is copied for a level that may be left as it is.
    void SnapshotOfNewLevel(TLevelChange& change);
    // Undo and Redo: the level exchanged with the snapshot, by `exchange`.
    TLevelChange Exchange(const char* what,
                          void (*exchange)(TLevelGrid&, TLevelGrid&, TUndoAvailability&));
    // A size field's edit: the size when it began and the last value asked.
    struct TSizeEdit {
        int Begun;
        int Asked;
    };
    // One side's SetWidth or SetHeight, its settling and its settled value.
    TLevelChange SetSide(bool width, int value);
    TLevelChange SettleSide(bool width);
    int SettledSide(bool width) const;
    // The properties besides the size, as a whole level brings them.
    void TakeProperties(const TLevelProperties& properties);
    // The counts and the selection of a whole new level, for the view.
    void ShowWholeLevel(TLevelChange& change, int width, int height, const TGridRect& selection,
                        TCellPos current);
    // The history's one way in. BeginChange starts every change of cells (the editing commands
    // through Edit, the painting tools themselves): it takes the undo snapshot, reported in
    // `change`, and opens the history entry `label` ("Place Wooden Crate", "Brush",
    // "Rectangle"...). NoteChange adds the cells a change reports (Cells, or AllCells) to the
    // open entry, and RecordChange records it: the cells that differ between the snapshot and
    // the level. A one-step command records at once (EndChange); a stroke when it ends, or when
    // any other command begins. A new command that changes cells only has to begin with
    // BeginChange and end with EndChange to be undoable, listed in the history and counted in
    // the tile counts.
    void BeginChange(TLevelChange& change, TChangeName name);
    void NoteChange(const TLevelChange& change);
    void RecordChange();
    void EndChange(const TLevelChange& change);
    template <typename TEditCells>
    TLevelChange Edit(TChangeName name, TEditCells editCells);
    // Records a change whose cells before it the snapshot holds, over `regions` (null: every
    // stored cell), and keeps the tile counts with it. `emptied` and `emptiedFrom` as
    // CellChanges takes them.
    void Record(const TChangeName& name, const std::vector<TGridRect>* regions,
                const std::vector<TCellPos>& emptied = {}, std::optional<TCell> emptiedFrom = {});
    // Keeps a recorded change: in the history, the tile counts and the saved state's count.
    void Keep(const TChangeName& name, THistoryEntry cells);
    // The tile counts follow a new width or height.
    void CountArea();
    TLevelChange BeginStroke(std::string_view label, TCellPos cell, int position);
    // The next copy of a stamp stroke at `cell`, where it overlaps no copy before.
    void StampAt(TCellPos cell, TLevelChange& change);
    // Takes the stroke's snapshot before its first cell changes; the stroke stays open.
    void BeginStrokeChange(TLevelChange& change);
    // What a placement changed, as PlaceTile reports it; `rect` is where the tile went.
    static void AddPlacement(TPlacement placement, const TGridRect& rect, TLevelChange& change);

    struct TStroke {
        TStroke(std::string_view label, TCell value, bool singleInstance, TCellPos first)
            : Label(label),
              Value(value),
              SingleInstance(singleInstance),
              Last(first),
              First(first) {}
        std::string_view Label;
        TCell Value;
        bool SingleInstance;
        TCellPos Last;              // the last cell painted; a single-instance tile stands there
        TCell Covered = EmptyCell;  // what the single-instance tile's cell held before it
        bool Begun = false;         // the snapshot is taken
        TCellPos First;             // where the stroke began
        bool Stamp = false;         // a stroke of the Stamp: FStamp holds its block
    };
    struct TStamp {
        TStampBlock Block;
        TStampStroke Stroke;
        std::vector<TGridRect> Copies;  // where the stroke stamped the block, whole
    };

    TLevelGrid FLevel;
    TLevelGrid FUndoLevel;
    bool FSnapshotIsLevel = false;  // the snapshot's cells are the level's; FUndoLevel has none
    // The newest history entry is the change between the snapshot and the level: recorded
    // since the last snapshot was taken.
    bool FNewestIsSnapshotChange = false;
    TLevelGrid FClipBlock;
    TUndoAvailability FUndoState;
    bool FPasteEnabled = false;
    std::optional<TStroke> FStroke;  // the brush, eraser or stamp stroke being drawn
    TStamp FStamp;
    int FWidth = NewLevelSize;
    int FHeight = NewLevelSize;
    std::optional<TSizeEdit> FWidthEdit;
    std::optional<TSizeEdit> FHeightEdit;
    // The properties besides the width and height (FWidth, FHeight).
    std::string FTitle;
    int FTerrain = 0;
    int FBackground = 0;
    std::string FWaterType = std::string(WaterTypes[0]);
    // The change begun and not yet recorded: its name and the cells it reported.
    struct TOpenChange {
        TChangeName Name;
        std::vector<TGridRect> Cells;
        std::vector<TCellPos> Emptied;
        bool AllCells = false;
    };
    std::optional<TOpenChange> FOpenChange;
    TChangeHistory FHistory;
    TTileCounts FTileCounts;
    bool FKeepTileCounts = false;
    bool FTileCountsValid = false;
    TSavedLevel FSaved;
};

}  // namespace lodeforge
