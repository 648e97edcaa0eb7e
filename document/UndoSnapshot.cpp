/*
 * Keeps one earlier state of the level: taking a snapshot overwrites it, while Undo and Redo trade
 * it with the level, so a second exchange reverses the first.
 */
#include "document/UndoSnapshot.h"

#include <algorithm>

namespace lodeforge {

void TakeUndoSnapshot(const TLevelGrid& level, TLevelGrid& snapshot, TUndoAvailability& state) {
    state.UndoEnabled = true;
    state.RedoEnabled = false;
    // Must run before the edit; cells already changed would be copied too, and Undo could not
    // bring them back.
    CopyGrid(level, snapshot);
}

// The document may pass one grid as both arguments; each column then swaps with itself and no cell
// changes.
void ExchangeWithSnapshot(TLevelGrid& level, TLevelGrid& snapshot) {
    const int columns = std::min(level.ColumnCount(), snapshot.ColumnCount());
    for (int column = 0; column < columns; ++column) {
        auto& ours = level[column];
        auto& theirs = snapshot[column];
        if (ours.size() == theirs.size()) {
            ours.swap(theirs);  // the same exchange, without touching the cells
            continue;
        }
        // Columns of 40 and 60 cells trade rows 0 to 39; the longer keeps rows 40 to 59.
        const std::size_t rows = std::min(ours.size(), theirs.size());
        std::swap_ranges(ours.begin(), ours.begin() + static_cast<std::ptrdiff_t>(rows),
                         theirs.begin());
    }
}

void UndoLevel(TLevelGrid& level, TLevelGrid& snapshot, TUndoAvailability& state) {
    state.RedoEnabled = true;
    state.UndoEnabled = false;
    ExchangeWithSnapshot(level, snapshot);
}

// The caller checks RedoEnabled first: the exchange has no direction, so a Redo without an Undo
// before it would bring back the older cells.
void RedoLevel(TLevelGrid& level, TLevelGrid& snapshot, TUndoAvailability& state) {
    state.RedoEnabled = false;
    state.UndoEnabled = true;
    ExchangeWithSnapshot(level, snapshot);
}

}  // namespace lodeforge
