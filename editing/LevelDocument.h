#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/GridRect.h"
#include "document/CellEditing.h"
#include "document/ChangeHistory.h"
#include "document/LevelGrid.h"
#include "document/TileCounts.h"
#include "document/UndoSnapshot.h"
#include "mapformat/LevelProperties.h"
#include "mapformat/MapFile.h"

namespace lodeforge {

// What an operation of the level document changed, for the view to show: which cells to
// repaint, where the selection goes, the grid's column and row counts and which commands are
// available. A member without a value was left alone.
struct TLevelChange {
    bool AllCells = false;         // any cell may have changed: repaint every one in view
    std::vector<TGridRect> Cells;  // otherwise these cells changed; with AllCells, the cells
                                   // that changed when they are known, for the history
    std::optional<TGridRect> Selection;
    std::optional<int> ColumnCount;  // the grid view shows this many columns
    std::optional<int> RowCount;
    std::optional<TUndoAvailability> Undo;
    std::optional<bool> PasteEnabled;
    friend bool operator==(const TLevelChange&, const TLevelChange&) = default;
};

// What opening a map sets in the properties panel. A property without a value keeps what the
// panel showed before.
struct TLoadedProperties {
    std::string Title;              // bytes, taken whole
    std::optional<int> Terrain;     // chooser position; -1 for a number that names no entry
    std::optional<int> Background;  // likewise
    std::optional<int> WaterType;   // water chooser position, from a fourth line naming one
    int Width = 0;                  // as the width and height fields show them
    int Height = 0;

    // The properties the panel shows after the load, when it showed `before`.
    TLevelProperties AppliedTo(TLevelProperties before) const;
};

// How a read map file sets the properties panel: the header numbers select chooser entries
// (an unreadable number selects nothing new), the water type comes from the fourth line, and
// the size is clamped to the fields' range.
TLoadedProperties LoadedProperties(const TMapFile& map);

struct TLoadedMap {
    TLoadedProperties Properties;
    TLevelChange Change;
};

// The level being edited with its one-step undo, the copied block and the history of its
// changes: every editing command of the editor, each reporting what it changed. The selection an
// operation acts on is the view's and is passed in; Paste and a load may move it.
class TLevelDocument {
  public:
    // A fresh level, as the window has it before its first New Level: no snapshot taken, Undo,
    // Redo and Paste unavailable.
    TLevelDocument();

    const TLevelGrid& Level() const { return FLevel; }
    const TLevelGrid& UndoLevel() const { return FUndoLevel; }
    const TLevelGrid& ClipBlock() const { return FClipBlock; }
    TUndoAvailability UndoState() const { return FUndoState; }
    bool PasteEnabled() const { return FPasteEnabled; }

    const TChangeHistory& History() const { return FHistory; }
    TChangeHistory& History() { return FHistory; }

    // Discards both grids for a fresh 40 x 40 empty level and starts a new history ("New
    // Level"); the snapshot is taken separately.
    TLevelChange NewLevel();
    // Copies the level into the snapshot and makes Undo the available command. A step of New
    // Level, which starts the history itself: it records no entry.
    TLevelChange TakeUndoSnapshot();
    // Snapshot, then palette position `position` (-1: nothing chosen) into the selection; a
    // single-instance tile also empties its other copies, all of which are reported.
    TLevelChange PlaceTile(const TGridRect& selection, int position);
    // Snapshot, then every selected cell emptied.
    TLevelChange Clear(const TGridRect& selection);
    // The selected cells become the copied block; Paste becomes available.
    TLevelChange Copy(const TGridRect& selection);
    // Snapshot, then the block written from the selection's top-left cell, cut off at the stored
    // extent; the selection goes to the cells written. Nothing while Paste is unavailable.
    TLevelChange Paste(const TGridRect& selection);
    // Snapshot, then every cell of `area` holding palette position `from` (-1: empty) gets
    // position `to` (-1: empty), with the single-instance rule (ReplaceTile).
    TLevelChange ReplaceTile(const TGridRect& area, int from, int to);
    // The level exchanged with the snapshot; nothing while the command is unavailable. Both are
    // recorded in the history.
    TLevelChange Undo();
    TLevelChange Redo();
    // Snapshot, then the cell values of the state right after history entry `index` (0: the
    // newest) come back; the level's shape stays. Recorded as a change of its own, so Undo takes
    // the return back. Nothing for an index the history does not hold.
    TLevelChange ReturnTo(int index);

    // The tile counts of the level's width and height. Kept up to date from each change while
    // KeepTileCounts is on; counted afresh when asked for after it was off.
    const TTileCounts& TileCounts();
    void KeepTileCounts(bool keep);
    // A width or height as a field holds it; an ignored value reports no count.
    TLevelChange SetWidth(int width);
    TLevelChange SetHeight(int height);
    // Replaces the level with the map's (LoadedLevel), which covers what the fields will show,
    // and takes the snapshot of it, so Undo never brings back cells of the level before; starts
    // a new history ("Open"). When memory runs out while the level is built, nothing has
    // changed.
    TLoadedMap LoadMap(const TMapFile& map);
    // After a new level or a load, once the view shows its counts: a selection that reaches past
    // the stored level (left by a Paste into hidden cells, where the counts did not change and so
    // collapsed nothing) collapses onto the current cell inside the counts, as a count change
    // would have, so every command keeps acting on cells that exist. `selection`, `current` and
    // the counts are the view's.
    TLevelChange KeepSelectionInLevel(const TGridRect& selection, TCellPos current, int columns,
                                      int rows) const;

  private:
    void Snapshot(TLevelChange& change);
    // Every command that changes cells runs through Edit, the history's one way in: it takes
    // the undo snapshot, lets `editCells` change the level and fill in the change it reports
    // (the cells it changed in Cells, or AllCells), and records the change under the short name
    // `what`. A new command that changes cells only has to call Edit to be undoable, shown in
    // the history and counted in the tile counts.
    template <typename TEditCells>
    TLevelChange Edit(std::string what, TEditCells editCells);
    // Records the change just made, whose cells before it the snapshot holds (a snapshot just
    // taken, or Undo's and Redo's exchange): the cells of `change` that differ between the
    // snapshot and the level; every stored cell for AllCells without Cells.
    void Record(std::string what, const TLevelChange& change);
    void ShowArea(std::optional<int> columns, std::optional<int> rows);

    TLevelGrid FLevel;
    TLevelGrid FUndoLevel;
    TLevelGrid FClipBlock;
    TUndoAvailability FUndoState;
    bool FPasteEnabled = false;
    TChangeHistory FHistory;
    TTileCounts FTileCounts;
    bool FKeepTileCounts = false;
    bool FTileCountsValid = false;
    int FShownColumns = NewLevelSize;  // the width and height the view was last given
    int FShownRows = NewLevelSize;
};

}  // namespace lodeforge
