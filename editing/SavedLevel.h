#pragma once

#include <optional>
#include <string>
#include <vector>

#include "document/ChangeHistory.h"
#include "document/LevelGrid.h"
#include "document/LevelProperties.h"

namespace lodeforge {

// What Save would have written at one moment (right after a Save, an Open or a New Level), kept
// so that the level can be told apart from it: the level differs exactly when the bytes Save
// would write now are not those bytes. The bytes are not kept as such: a map file is its four
// header lines and the map characters of the width x height cells, so equal headers, sizes and
// characters are equal bytes.
//
// The saved cells are not copied when they are recorded. Right after a Save or an Open the level
// itself holds them, and once a command has taken its undo snapshot, the snapshot does, until
// the next snapshot is written over it: only then are they moved here, by swapping storage,
// never by a copy. The level document owns both grids and tells the saved state of every change
// of them (the calls below), and of every change of cells it records, from which the number of
// cells that differ is kept up to date: most often, whether the level differs is answered
// without a look at its cells. A level replaced whole takes its saved state with it.
class TSavedLevel {
  public:
    // Nothing saved yet: every level differs.
    TSavedLevel() = default;

    // Records what Save would write for `level` with `properties` as the saved state. While a
    // change is still being made in the level (`changeOpen`: a stroke goes on painting into it),
    // its cells are copied at once.
    void Record(const TLevelGrid& level, const TLevelProperties& properties, bool changeOpen);
    // Nothing is saved any more: every level differs until the next Record.
    void Forget();
    // The same for a level replaced whole (an Open, a New Level), whose saved state goes with
    // it; the storage is kept for the next time.
    void LevelReplaced();

    // The level's cells are about to be copied over the snapshot, and were.
    void LevelCopyingOverSnapshot(TLevelGrid& snapshot);
    void LevelCopiedOverSnapshot();
    // The level and the snapshot are about to be exchanged, and were.
    void LevelAndSnapshotSwapping(const TLevelGrid& level, const TLevelGrid& snapshot);
    void LevelAndSnapshotSwapped();
    // A change of cells the document recorded (made by CellChanges from the snapshot to the
    // level); `snapshot` is the snapshot as it is now.
    void Recorded(const THistoryEntry& change, const TLevelGrid& snapshot);

    // Whether Save would now write other bytes than at the last Record. `changeOpen`: the level
    // holds cells of a change not recorded yet, so they are compared.
    bool Differs(const TLevelGrid& level, const TLevelGrid& snapshot,
                 const TLevelProperties& properties, bool changeOpen) const;

  private:
    const TLevelGrid& SavedCells(const TLevelGrid& level, const TLevelGrid& snapshot) const;

    bool FRecorded = false;
    std::vector<std::string> FHeader;
    int FWidth = 0;
    int FHeight = 0;
    // Which grid holds the saved cells.
    enum class THolder { Nothing, Own, Level, Snapshot };
    THolder FHolder = THolder::Nothing;
    // The saved cells when they are held here; otherwise storage kept for the next time.
    TLevelGrid FOwn;
    // How many of the saved width x height cells Save would now write another character for,
    // when known: up to date after every recorded change of a few cells, unknown after a
    // larger one until a look at every cell finds none differing.
    mutable std::optional<long long> FDiffering;
    // The cell where the last look found a difference: while the user goes on editing, the
    // level most often still differs there, which answers without a look at the rest.
    mutable int FLastColumn = -1;
    mutable int FLastRow = -1;
};

}  // namespace lodeforge
