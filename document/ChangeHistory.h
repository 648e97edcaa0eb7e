#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/GridRect.h"
#include "document/LevelGrid.h"

namespace lodeforge {

// A run of cells down one column that a change touched, with where its values before and after
// the change start in the entry's Before and After lists. A side marked uniform holds a single
// cell there, the value of every cell of the run on that side (a fill's or a rectangle's "after",
// the one tile it replaced): such a run costs two cells however long it is.
struct TCellRun {
    int Column = 0;
    int Top = 0;
    int Length = 0;
    // A change holds at most a level's cells, MaxStoredCells, so 31 bits hold either offset.
    static_assert(MaxStoredCells < (1LL << 31), "an offset into a change must fit in 31 bits");
    std::uint32_t BeforeAt : 31 = 0;
    std::uint32_t BeforeUniform : 1 = 0;
    std::uint32_t AfterAt : 31 = 0;
    std::uint32_t AfterUniform : 1 = 0;

    // The cells each side of the run holds in its list: one when uniform, else Length.
    int BeforeStored() const { return BeforeUniform ? 1 : Length; }
    int AfterStored() const { return AfterUniform ? 1 : Length; }
};

// One change of the level's cells: what it was, how many cells it changed and when, and the
// cells it changed, before and after. Only changed cells are kept (with the few unchanged ones
// between two changed cells of a column close together), never a whole level. Each cell kept is
// in one run, or else among the scattered cells: single cells apart that all changed from one
// value to one other (a single-instance tile's emptied copies, thousands of them), each kept as
// its place alone, with the two values once.
struct THistoryEntry {
    std::string What;
    long long CellsChanged = 0;
    std::chrono::system_clock::time_point When;
    std::vector<TCellRun> Runs;
    std::vector<TCell> Before;
    std::vector<TCell> After;
    std::vector<std::uint32_t> Scattered;  // PackedCell of each, in column then row order
    TCell ScatteredBefore = EmptyCell;
    TCell ScatteredAfter = EmptyCell;

    // The memory the entry holds, as the history's cap counts it.
    std::size_t Bytes() const;
};

// The changes made to the level since it was opened or made new, oldest first, each kept as the
// cells it changed. From them the level's cells can return to the state right after any entry:
// every newer entry's cells are put back as they were before it. At most MaxEntries entries and
// MaxBytes of cells are held; the oldest go first. The oldest entry held keeps no cells, since
// nothing returns to the state before it.
class TChangeHistory {
  public:
    static constexpr std::size_t MaxEntries = 100;
    static constexpr std::size_t MaxBytes = std::size_t{64} << 20;

    using TClock = std::function<std::chrono::system_clock::time_point()>;

    explicit TChangeHistory(std::size_t maxBytes = MaxBytes);

    // The clock entries are stamped with; the system clock unless a test sets its own.
    void SetClock(TClock clock) { FClock = std::move(clock); }

    // Forgets every entry and starts again from one entry that changed nothing: the level as
    // it is now, for example "New Level" or "Open".
    void Start(std::string what);

    // Adds a change (made by CellChanges) as the newest entry, named `what` and stamped now.
    void Add(std::string what, THistoryEntry change);
    // The storage of the cells the history last let go of, for CellChanges to write the next
    // change into (empty when there is none). At most one entry's worth is kept so.
    THistoryEntry Spare();

    int Count() const { return static_cast<int>(FEntries.size()); }
    // How many entries were added since the history was made, Start's included: it tells a
    // change that made an entry from one that made none.
    std::uint64_t Added() const { return FAdded; }
    // Entry `index` counted from the newest (0) back.
    const THistoryEntry& Newest(int index) const;
    std::size_t Bytes() const { return FBytes; }

    // Puts the level's cells back to the state right after entry `index` (0: the newest, which
    // changes nothing). Cells outside the level's stored extent are left alone. Returns the
    // cells it wrote, one column's run at a time.
    std::vector<TGridRect> ReturnTo(TLevelGrid& level, int index) const;

  private:
    void DropOldest();
    void ReleaseCells(THistoryEntry& entry);

    std::deque<THistoryEntry> FEntries;
    std::size_t FBytes = 0;
    std::uint64_t FAdded = 0;
    std::size_t FMaxBytes;
    TClock FClock;
    THistoryEntry FSpare;
};

// The change that turned `before` into `after`, grids of one shape: the cells of `regions`
// (which may overlap, and may reach past the stored extent) and of `cells` whose values differ,
// or of every stored cell when `regions` is null. The regions and cells must hold every cell
// that may differ: given thousands of regions, the whole level may be compared instead. `cells`
// are single cells by the thousand in column then row order (a single-instance tile's emptied
// copies). With `emptiedFrom` the caller vouches that each of `cells` no region covers held
// that value before and is empty after (the copies a single-instance tile emptied, the tile
// placed among the regions): those are kept so without reading either grid. The change is
// written into the storage of `reuse` where it fits (TChangeHistory::Spare). Its name and time
// are the history's to give.
THistoryEntry CellChanges(const TLevelGrid& before, const TLevelGrid& after,
                          const std::vector<TGridRect>* regions, THistoryEntry reuse = {},
                          const std::vector<TCellPos>& cells = {},
                          std::optional<TCell> emptiedFrom = {});

// The change of a fill: every cell of `stretches` (one column each, none overlapping another,
// within the level) went from `before` to `after`, and no other cell changed. Made from the
// stretches alone, without a look at either grid, into the storage of `reuse` where it fits.
THistoryEntry FilledChange(std::vector<TGridRect> stretches, TCell before, TCell after,
                           THistoryEntry reuse = {});

// The change that takes `change` back: the same cells, each from its value after to its value
// before. Made from the change alone, without a look at either grid, into the storage of
// `reuse` where it fits.
THistoryEntry InverseChange(const THistoryEntry& change, THistoryEntry reuse = {});

// A cell's place in 32 bits: no level is wider or higher than MaxStoredExtent (65,535) cells.
static_assert(MaxStoredExtent <= 0xFFFF, "a column and a row of the level must fit in 16 bits");
inline std::uint32_t PackedCell(int column, int row) {
    return static_cast<std::uint32_t>(column) << 16 | static_cast<std::uint32_t>(row);
}
inline int PackedColumn(std::uint32_t packed) {
    return static_cast<int>(packed >> 16);
}
inline int PackedRow(std::uint32_t packed) {
    return static_cast<int>(packed & 0xFFFFu);
}

// The values before and after the change of cell `i` of one of its runs.
inline TCell BeforeCell(const THistoryEntry& change, const TCellRun& run, int i) {
    return change.Before[run.BeforeAt + (run.BeforeUniform ? 0u : static_cast<std::uint32_t>(i))];
}
inline TCell AfterCell(const THistoryEntry& change, const TCellRun& run, int i) {
    return change.After[run.AfterAt + (run.AfterUniform ? 0u : static_cast<std::uint32_t>(i))];
}

// Calls `visit(column, row, before, after)` for every cell of a change's runs, and then for its
// scattered cells.
template <typename Visit>
void VisitCells(const THistoryEntry& change, Visit visit) {
    for (const TCellRun& run : change.Runs) {
        for (int i = 0; i < run.Length; ++i) {
            visit(run.Column, run.Top + i, BeforeCell(change, run, i), AfterCell(change, run, i));
        }
    }
    for (const std::uint32_t cell : change.Scattered) {
        visit(PackedColumn(cell), PackedRow(cell), change.ScatteredBefore, change.ScatteredAfter);
    }
}

}  // namespace lodeforge
