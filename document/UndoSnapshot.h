#pragma once

#include "document/LevelGrid.h"

namespace lodeforge {

// Which of the two commands is available. Both are off until the first snapshot; from then on
// exactly one of them is.
struct TUndoAvailability {
    bool UndoEnabled = false;
    bool RedoEnabled = false;
    friend bool operator==(const TUndoAvailability&, const TUndoAvailability&) = default;
};

// Copies the level into the snapshot, giving the snapshot the level's shape, and makes Undo the
// available command.
void TakeUndoSnapshot(const TLevelGrid& level, TLevelGrid& snapshot, TUndoAvailability& state);

// Exchanges the level's cells with the snapshot's. Only cells both grids hold take part, so the
// exchange is safe while a loaded map has given the level another shape.
void ExchangeWithSnapshot(TLevelGrid& level, TLevelGrid& snapshot);

// Undo and Redo: the same exchange, each handing availability to the other command.
void UndoLevel(TLevelGrid& level, TLevelGrid& snapshot, TUndoAvailability& state);
void RedoLevel(TLevelGrid& level, TLevelGrid& snapshot, TUndoAvailability& state);

}  // namespace lodeforge
