#include "editing/SavedLevel.h"

#include <algorithm>
#include <cstring>

#include "mapformat/MapFile.h"
#include "mapformat/TileCodes.h"

namespace lodeforge {

namespace {

// The cell the writer reads at a place: cells outside the stored level are written as spaces,
// as an empty cell is.
TCell WrittenCell(const TLevelGrid& level, int column, int row) {
    return level.Contains(column, row) ? level[column][row] : EmptyCell;
}

// More cells than this in one change, and counting them one by one would cost more than the
// look at the level it saves: the count is dropped instead.
constexpr long long MostCountedCells = 4096;

}  // namespace

void TSavedLevel::Record(const TLevelGrid& level, const TLevelProperties& properties,
                         bool changeOpen) {
    FHeader = MapHeaderLines(properties);
    FWidth = std::max(properties.Width, 0);
    FHeight = std::max(properties.Height, 0);
    FRecorded = true;
    FLastColumn = -1;
    FLastRow = -1;
    if (changeOpen) {
        CopyGrid(level, FOwn);
        FHolder = THolder::Own;
        FDiffering.reset();  // the change's cells still to be recorded are in the copy
        return;
    }
    FHolder = THolder::Level;
    FDiffering = 0;
}

void TSavedLevel::Forget() {
    LevelReplaced();
    FOwn = TLevelGrid();
}

void TSavedLevel::LevelReplaced() {
    FRecorded = false;
    FHeader.clear();
    FHolder = THolder::Nothing;
    FDiffering.reset();
    FWidth = 0;
    FHeight = 0;
}

void TSavedLevel::LevelCopyingOverSnapshot(TLevelGrid& snapshot) {
    if (FHolder == THolder::Snapshot) {
        FOwn.Columns().swap(snapshot.Columns());
        FHolder = THolder::Own;
    }
}

void TSavedLevel::LevelCopiedOverSnapshot() {
    if (FHolder == THolder::Level) {
        FHolder = THolder::Snapshot;  // the level is about to change; the snapshot keeps them
    }
}

void TSavedLevel::LevelAndSnapshotSwapping(const TLevelGrid& level, const TLevelGrid& snapshot) {
    // Grids of two shapes exchange only the cells both hold: the saved cells would be split.
    if ((FHolder == THolder::Level || FHolder == THolder::Snapshot) &&
        !SameShape(level, snapshot)) {
        CopyGrid(FHolder == THolder::Level ? level : snapshot, FOwn);
        FHolder = THolder::Own;
    }
}

void TSavedLevel::LevelAndSnapshotSwapped() {
    if (FHolder == THolder::Level) {
        FHolder = THolder::Snapshot;
    } else if (FHolder == THolder::Snapshot) {
        FHolder = THolder::Level;
    }
}

void TSavedLevel::Recorded(const THistoryEntry& change, const TLevelGrid& snapshot) {
    if (!FRecorded || !FDiffering || (change.Runs.empty() && change.Scattered.empty())) {
        return;
    }
    if (FHolder == THolder::Level || change.CellsChanged > MostCountedCells) {
        FDiffering.reset();
        return;
    }
    const TLevelGrid& saved = FHolder == THolder::Own ? FOwn : snapshot;
    long long differing = *FDiffering;
    VisitCells(change, [&](int column, int row, TCell before, TCell after) {
        if (column >= FWidth || row >= FHeight) {
            return;  // not written
        }
        const char savedChar = MapCharOfPosition(WrittenCell(saved, column, row));
        differing += (MapCharOfPosition(after) != savedChar ? 1 : 0) -
                     (MapCharOfPosition(before) != savedChar ? 1 : 0);
    });
    FDiffering = differing;
}

const TLevelGrid& TSavedLevel::SavedCells(const TLevelGrid& level,
                                          const TLevelGrid& snapshot) const {
    switch (FHolder) {
        case THolder::Level:
            return level;
        case THolder::Snapshot:
            return snapshot;
        case THolder::Own:
        case THolder::Nothing:
            break;
    }
    return FOwn;
}

bool TSavedLevel::Differs(const TLevelGrid& level, const TLevelGrid& snapshot,
                          const TLevelProperties& properties, bool changeOpen) const {
    if (!FRecorded || properties.Width != FWidth || properties.Height != FHeight ||
        MapHeaderLines(properties) != FHeader) {
        return true;
    }
    if (FDiffering && !changeOpen) {
        return *FDiffering > 0;
    }
    const TLevelGrid& saved = SavedCells(level, snapshot);
    if (&saved == &level) {
        FDiffering = 0;  // never while a change is open: the saved cells were copied then
        return false;
    }
    const auto differsAt = [&](int column, int row) {
        return MapCharOfPosition(WrittenCell(level, column, row)) !=
               MapCharOfPosition(WrittenCell(saved, column, row));
    };
    if (FLastColumn >= 0 && FLastColumn < FWidth && FLastRow < FHeight &&
        differsAt(FLastColumn, FLastRow)) {
        return true;
    }
    const auto whole = [this](const TLevelGrid& grid, int column) {
        return column < grid.ColumnCount() && grid.ColumnLength(column) >= FHeight;
    };
    for (int column = 0; column < FWidth; ++column) {
        if (whole(level, column) && whole(saved, column) &&
            std::memcmp(level[column].data(), saved[column].data(),
                        static_cast<std::size_t>(FHeight)) == 0) {
            continue;  // the same cells: the same characters
        }
        for (int row = 0; row < FHeight; ++row) {
            if (differsAt(column, row)) {
                FLastColumn = column;
                FLastRow = row;
                return true;
            }
        }
    }
    if (!changeOpen) {
        FDiffering = 0;
    }
    return false;
}

}  // namespace lodeforge
