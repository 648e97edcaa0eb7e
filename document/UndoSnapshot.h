#pragma once

#include "common/GridRect.h"
#include "document/LevelGrid.h"

namespace lodeforge {

// Which of the two commands is available. Both are off until the first snapshot; from then on
// exactly one of them is.
struct TUndoAvailability {
    bool UndoEnabled = false;
    bool RedoEnabled = false;
};

// Copies the level into the snapshot, giving the snapshot the level's shape, and makes Undo the
// available command.
void TakeUndoSnapshot(const TLevelGrid& level, TLevelGrid& snapshot, TUndoAvailability& state);

// The same snapshot, taken just before an edit that writes every cell of `overwritten` (clipped
// to the stored extent): a column the rectangle covers from its first cell to its last moves into
// the snapshot whole instead of being copied, and the level keeps a column of the same length
// whose cells are left for the edit to write. Followed by that edit, the result equals
// TakeUndoSnapshot followed by the edit, with one pass over those cells instead of two.
void TakeUndoSnapshotBeforeOverwrite(TLevelGrid& level, TLevelGrid& snapshot,
                                     TUndoAvailability& state, const TGridRect& overwritten);

// Exchanges the level's cells with the snapshot's. Only cells both grids hold take part, so the
// exchange is safe while a loaded map has given the level another shape.
void ExchangeWithSnapshot(TLevelGrid& level, TLevelGrid& snapshot);

// Undo and Redo: the same exchange, each handing availability to the other command.
void UndoLevel(TLevelGrid& level, TLevelGrid& snapshot, TUndoAvailability& state);
void RedoLevel(TLevelGrid& level, TLevelGrid& snapshot, TUndoAvailability& state);

}  // namespace lodeforge
