#include "document/ChangeHistory.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>

namespace lodeforge {

namespace {

// Two changed stretches of a column this close together share a run: a run costs about as much
// as this many cells kept twice.
constexpr int JoinGap = 8;

// How many of `count` cells differ. Counted in bytes, 255 cells at a time, which the compiler
// turns into wide comparisons.
long long CountChanged(const TCell* a, const TCell* b, std::size_t count) {
    long long changed = 0;
    for (std::size_t at = 0; at < count;) {
        const std::size_t end = std::min(at + 255, count);
        std::uint8_t part = 0;
        for (; at < end; ++at) {
            part = static_cast<std::uint8_t>(part + (a[at] != b[at] ? 1 : 0));
        }
        changed += part;
    }
    return changed;
}

// Whether all `count` cells hold one value: each compared with the next, which the C library's
// wide comparison does faster than any loop of ours, stopping at the first that differs.
bool Uniform(const TCell* cells, std::size_t count) {
    return count < 2 || std::memcmp(cells, cells + 1, count - 1) == 0;
}

// How many of `count` cells differ from `value`, counted as CountChanged does.
long long CountOther(const TCell* cells, TCell value, std::size_t count) {
    long long other = 0;
    for (std::size_t at = 0; at < count;) {
        const std::size_t end = std::min(at + 255, count);
        std::uint8_t part = 0;
        for (; at < end; ++at) {
            part = static_cast<std::uint8_t>(part + (cells[at] != value ? 1 : 0));
        }
        other += part;
    }
    return other;
}

// What a look at a stretch of both grids finds: how many cells differ, and whether all of its
// cells before, and all after, hold one value. A side of one value is found by the C library's
// comparison, which gives up at the first cell unlike the next (at once, where the cells are
// mixed); the count then reads only the other side, or nothing when both are of one value.
struct TStretchSummary {
    long long Changed = 0;
    bool BeforeUniform = false;
    bool AfterUniform = false;
};

TStretchSummary Summarise(const TCell* a, const TCell* b, std::size_t count) {
    TStretchSummary summary;
    summary.BeforeUniform = Uniform(a, count);
    summary.AfterUniform = Uniform(b, count);
    if (summary.BeforeUniform && summary.AfterUniform) {
        summary.Changed = a[0] != b[0] ? static_cast<long long>(count) : 0;
    } else if (summary.AfterUniform) {
        summary.Changed = CountOther(a, b[0], count);
    } else if (summary.BeforeUniform) {
        summary.Changed = CountOther(b, a[0], count);
    } else {
        summary.Changed = CountChanged(a, b, count);
    }
    return summary;
}

// How many cells of a kept run differ.
long long ChangedIn(const THistoryEntry& change, const TCellRun& run) {
    if (run.BeforeUniform && run.AfterUniform) {
        return change.Before[run.BeforeAt] != change.After[run.AfterAt] ? run.Length : 0;
    }
    long long changed = 0;
    for (int i = 0; i < run.Length; ++i) {
        changed += BeforeCell(change, run, i) != AfterCell(change, run, i) ? 1 : 0;
    }
    return changed;
}

TCellRun NewRun(int column, int top, int length, std::size_t beforeAt, bool beforeUniform,
                std::size_t afterAt, bool afterUniform) {
    TCellRun run;
    run.Column = column;
    run.Top = top;
    run.Length = length;
    run.BeforeAt = static_cast<std::uint32_t>(beforeAt);
    run.BeforeUniform = beforeUniform ? 1 : 0;
    run.AfterAt = static_cast<std::uint32_t>(afterAt);
    run.AfterUniform = afterUniform ? 1 : 0;
    return run;
}

std::uint64_t Word(const TCell* cells, std::size_t at) {
    std::uint64_t word = 0;
    std::memcpy(&word, cells + at, sizeof word);
    return word;
}

// A column's stretch of rows [Top, End) that a region covers.
struct TStretch {
    int Column;
    int Top;
    int End;
};

// Cells in order: column, then row.
bool Before(int columnA, int rowA, int columnB, int rowB) {
    return columnA != columnB ? columnA < columnB : rowA < rowB;
}

// The runs of cells a change touched, found column by column, and then the change itself with
// their cells copied from both grids.
class TChangeCollector {
  public:
    // The storage of `reuse` is taken where it fits, so a full history, which lets go of one
    // entry's cells for every one it takes, keeps writing into memory it already has.
    TChangeCollector(const TLevelGrid& before, const TLevelGrid& after, THistoryEntry reuse)
        : FBefore(before), FAfter(after), FReuse(std::move(reuse)) {
        FRuns.swap(FReuse.Runs);
        FRuns.clear();
        FScattered.swap(FReuse.Scattered);
        FScattered.clear();
    }
    TChangeCollector(const TChangeCollector&) = delete;
    TChangeCollector& operator=(const TChangeCollector&) = delete;

    // Looks for changed cells in rows [top, end) of `column`, which both grids hold. A stretch
    // mostly changed is kept whole, each side of it as one value where all its cells hold one.
    // Otherwise most of its cells are
    // unchanged and the changed ones come in bunches: the column is compared eight cells at a time,
    // and a bunch of words that differ is kept up to its last changed cell (with the few unchanged
    // cells among them).
    void Scan(int column, int top, int end) {
        const TCell* a = FBefore[column].data();
        const TCell* b = FAfter[column].data();
        auto at = static_cast<std::size_t>(top);
        const auto stop = static_cast<std::size_t>(end);
        if (std::memcmp(a + at, b + at, stop - at) == 0) {
            return;
        }
        if (const TStretchSummary summary = Summarise(a + at, b + at, stop - at);
            summary.Changed * 4 >= static_cast<long long>(stop - at)) {
            FChanged += summary.Changed;
            Keep(column, at, stop, summary.BeforeUniform, summary.AfterUniform);
            return;
        }
        while (at + 8 <= stop) {
            // Unchanged cells are passed over 32 at a time.
            while (at + 32 <= stop &&
                   ((Word(a, at) ^ Word(b, at)) | (Word(a, at + 8) ^ Word(b, at + 8)) |
                    (Word(a, at + 16) ^ Word(b, at + 16)) |
                    (Word(a, at + 24) ^ Word(b, at + 24))) == 0) {
                at += 32;
            }
            if (at + 8 > stop) {
                break;
            }
            std::uint64_t bits = Word(a, at) ^ Word(b, at);
            if (bits == 0) {
                at += 8;
                continue;
            }
            const std::size_t first = at + static_cast<std::size_t>(std::countr_zero(bits)) / 8;
            std::size_t last = first;
            do {
                last = at + static_cast<std::size_t>(63 - std::countl_zero(bits)) / 8;
                at += 8;
            } while (at + 8 <= stop && (bits = Word(a, at) ^ Word(b, at)) != 0);
            FChanged += CountChanged(a + first, b + first, last + 1 - first);
            Keep(column, first, last + 1);
        }
        for (; at < stop; ++at) {
            if (a[at] != b[at]) {
                ++FChanged;
                Keep(column, at, at + 1);
            }
        }
    }

    // Single cells both grids hold, `cells` and then regions of one cell each, in column then
    // row order but for a few (a single-instance tile's emptied copies, thousands of them, and
    // its placed cell after them), each looked at alone. False, with nothing kept, for regions
    // of any other kind.
    // With `emptiedFrom`, each of `cells` that no region covers is taken as changed from that
    // value to EmptyCell without a look at either grid.
    bool ScanSingleCells(const std::vector<TCellPos>& cells, const std::vector<TGridRect>& regions,
                         std::optional<TCell> emptiedFrom) {
        constexpr std::size_t MostApart = 8;
        if (cells.size() + regions.size() <= MostApart) {
            return false;
        }
        if (regions.size() > MostApart) {
            emptiedFrom.reset();  // each cell would be looked for among them
        }
        const auto covered = [&](int column, int row) {
            return std::any_of(regions.begin(), regions.end(), [&](const TGridRect& region) {
                return region.Left == column && region.Top == row;
            });
        };
        for (const TGridRect& region : regions) {
            if (region.Left != region.Right || region.Top != region.Bottom) {
                return false;
            }
        }
        FRecount = true;  // a cell apart may change among the unchanged ones a run holds
        FScattered.reserve(cells.size());  // most are, for a single-instance tile's copies
        std::array<TCellPos, MostApart> apart{};
        std::size_t apartCount = 0;
        std::optional<TCellPos> previous;
        const auto look = [&](int column, int row) {
            if (!FBefore.Contains(column, row) || !FAfter.Contains(column, row)) {
                return false;
            }
            if (previous && !Before(previous->Column, previous->Row, column, row)) {
                if (apartCount == MostApart) {
                    return false;
                }
                apart[apartCount++] = {column, row};
                return true;
            }
            previous = TCellPos{column, row};
            KeepSingle(column, row);
            return true;
        };
        // Column by column, each column's cells in order read through its two lists; any other
        // cell is looked at alone.
        const int columns = std::min(FBefore.ColumnCount(), FAfter.ColumnCount());
        for (std::size_t i = 0; i < cells.size();) {
            const int column = cells[i].Column;
            int last = -1;
            if (column >= 0 && column < columns && (!previous || column > previous->Column)) {
                const TCell* a = FBefore[column].data();
                const TCell* b = FAfter[column].data();
                const int rows =
                    std::min(FBefore.ColumnLength(column), FAfter.ColumnLength(column));
                const auto inColumn = [&] {
                    return i < cells.size() && cells[i].Column == column && cells[i].Row > last &&
                           cells[i].Row < rows;
                };
                // A column no region reaches, its cells vouched for: each one straight among
                // the scattered cells, as KeepChanged would keep it.
                if (emptiedFrom &&
                    std::none_of(regions.begin(), regions.end(),
                                 [&](const TGridRect& region) { return region.Left == column; }) &&
                    (FScattered.empty() ||
                     (FScatteredBefore == *emptiedFrom && FScatteredAfter == EmptyCell))) {
                    FScatteredBefore = *emptiedFrom;
                    FScatteredAfter = EmptyCell;
                    for (; inColumn(); ++i) {
                        last = cells[i].Row;
                        FScattered.push_back(PackedCell(column, last));
                    }
                }
                for (; inColumn(); ++i) {
                    last = cells[i].Row;
                    if (emptiedFrom && !covered(column, last)) {
                        KeepChanged(column, last, *emptiedFrom, EmptyCell);
                    } else if (a[last] != b[last]) {
                        KeepChanged(column, last, a[last], b[last]);
                    }
                }
            }
            if (last >= 0) {
                previous = TCellPos{column, last};
            } else if (look(column, cells[i].Row)) {
                ++i;
            } else {
                Forget();
                return false;
            }
        }
        for (const TGridRect& region : regions) {
            if (!look(region.Left, region.Top)) {
                Forget();
                return false;
            }
        }
        // The cells out of order: one a run holds already is kept with it; any other changed
        // one gets a run of its own.
        const std::size_t ordered = FRuns.size();
        for (std::size_t i = 0; i < apartCount; ++i) {
            const TCellPos& cell = apart[i];
            if (FBefore[cell.Column][cell.Row] != FAfter[cell.Column][cell.Row] &&
                !Holds(ordered, cell.Column, cell.Row)) {
                FRuns.push_back(
                    NewRun(cell.Column, cell.Row, 1, FBeforeCells, false, FAfterCells, false));
                ++FBeforeCells;
                ++FAfterCells;
            }
        }
        return true;
    }

    // The change, in lists of exactly its size (or the reused ones, where they fit), its
    // changed cells counted from them.
    THistoryEntry Finish() {
        THistoryEntry change;
        if (FRuns.capacity() > 2 * FRuns.size() + 64) {
            FRuns.shrink_to_fit();
        }
        change.Runs = std::move(FRuns);
        change.Before = Fitted(std::move(FReuse.Before), FBeforeCells);
        change.After = Fitted(std::move(FReuse.After), FAfterCells);
        for (const TCellRun& run : change.Runs) {
            const TCell* a = FBefore[run.Column].data() + run.Top;
            const TCell* b = FAfter[run.Column].data() + run.Top;
            change.Before.insert(change.Before.end(), a, a + run.BeforeStored());
            change.After.insert(change.After.end(), b, b + run.AfterStored());
        }
        if (FScattered.capacity() > 2 * FScattered.size() + 64) {
            FScattered.shrink_to_fit();
        }
        change.Scattered = std::move(FScattered);
        change.ScatteredBefore = FScatteredBefore;
        change.ScatteredAfter = FScatteredAfter;
        if (FRecount) {
            change.CellsChanged = static_cast<long long>(change.Scattered.size());
            for (const TCellRun& run : change.Runs) {
                change.CellsChanged += ChangedIn(change, run);
            }
        } else {
            change.CellsChanged = FChanged;
        }
        return change;
    }

  private:
    // A list with room for `size` items: `list` emptied when its room is between that and
    // twice that, a new one otherwise.
    template <typename T>
    static std::vector<T> Fitted(std::vector<T> list, std::size_t size) {
        list.clear();
        if (list.capacity() < size || list.capacity() > 2 * size + 64) {
            std::vector<T> fresh;
            fresh.reserve(size);
            return fresh;
        }
        return list;
    }

    void Forget() {
        FRuns.clear();
        FBeforeCells = 0;
        FAfterCells = 0;
        FRecount = false;
        FScattered.clear();
    }

    // Keeps rows [top, end) of a column, found in order, each side as one value where it is
    // uniform. A stretch close to the column's last run joins it, with the unchanged cells
    // between, unless either is kept as one value on a side: they stay apart so as not to lose
    // that.
    void Keep(int column, std::size_t top, std::size_t end, bool beforeUniform = false,
              bool afterUniform = false) {
        const bool single = end - top == 1;
        beforeUniform = beforeUniform && !single;
        afterUniform = afterUniform && !single;
        if (!FRuns.empty() && FRuns.back().Column == column && !beforeUniform && !afterUniform &&
            !FRuns.back().BeforeUniform && !FRuns.back().AfterUniform &&
            top - static_cast<std::size_t>(FRuns.back().Top + FRuns.back().Length) <=
                static_cast<std::size_t>(JoinGap)) {
            TCellRun& last = FRuns.back();
            const int length = static_cast<int>(end) - last.Top;
            FBeforeCells += static_cast<std::size_t>(length - last.Length);
            FAfterCells += static_cast<std::size_t>(length - last.Length);
            last.Length = length;
            return;
        }
        FRuns.push_back(NewRun(column, static_cast<int>(top), static_cast<int>(end - top),
                               FBeforeCells, beforeUniform, FAfterCells, afterUniform));
        FBeforeCells += beforeUniform ? 1 : end - top;
        FAfterCells += afterUniform ? 1 : end - top;
    }

    // A single cell found in order, kept when it changed.
    void KeepSingle(int column, int row) {
        if (FBefore[column][row] != FAfter[column][row]) {
            KeepChanged(column, row, FBefore[column][row], FAfter[column][row]);
        }
    }
    // A single cell found in order that changed from `was` to `is`: among the scattered cells
    // when it changed as the first of them did, else in a run.
    void KeepChanged(int column, int row, TCell was, TCell is) {
        if (FScattered.empty()) {
            FScatteredBefore = was;
            FScatteredAfter = is;
        }
        if (was == FScatteredBefore && is == FScatteredAfter) {
            FScattered.push_back(PackedCell(column, row));
        } else if (!FRuns.empty() && !FScattered.empty() &&
                   FScattered.back() > PackedCell(FRuns.back().Column,
                                                  FRuns.back().Top + FRuns.back().Length - 1)) {
            // A run of its own: joined to the run before, it would hold a scattered cell too.
            FRuns.push_back(NewRun(column, row, 1, FBeforeCells++, false, FAfterCells++, false));
        } else {
            Keep(column, static_cast<std::size_t>(row), static_cast<std::size_t>(row) + 1);
        }
    }

    // Whether a kept run holds the cell: the first `ordered` runs are in column then row order,
    // the others are looked through one by one.
    bool Holds(std::size_t ordered, int column, int row) const {
        const auto holds = [&](const TCellRun& run) {
            return run.Column == column && row >= run.Top && row < run.Top + run.Length;
        };
        const auto first = FRuns.begin();
        const auto last = first + static_cast<std::ptrdiff_t>(ordered);
        TCellRun key;
        key.Column = column;
        key.Top = row;
        const auto after =
            std::upper_bound(first, last, key, [](const TCellRun& a, const TCellRun& b) {
                return Before(a.Column, a.Top, b.Column, b.Top);
            });
        if (after != first && holds(*(after - 1))) {
            return true;
        }
        if (std::binary_search(FScattered.begin(), FScattered.end(), PackedCell(column, row))) {
            return true;
        }
        return std::any_of(last, FRuns.end(), holds);
    }

    const TLevelGrid& FBefore;
    const TLevelGrid& FAfter;
    THistoryEntry FReuse;
    std::vector<TCellRun> FRuns;
    std::size_t FBeforeCells = 0;  // the cells the runs hold in the change's Before list
    std::size_t FAfterCells = 0;   // and in its After list
    long long FChanged = 0;        // counted as found, unless a cell apart calls for a recount
    bool FRecount = false;
    std::vector<std::uint32_t> FScattered;  // in column then row order
    TCell FScatteredBefore = EmptyCell;
    TCell FScatteredAfter = EmptyCell;
};

// The stretches of the regions that both grids hold, in column then row order, overlapping and
// touching ones joined.
std::vector<TStretch> Stretches(const TLevelGrid& before, const TLevelGrid& after,
                                const std::vector<TGridRect>& regions) {
    const int columns = std::min(before.ColumnCount(), after.ColumnCount());
    std::vector<TStretch> stretches;
    for (const TGridRect& rect : regions) {
        const int left = std::max(rect.Left, 0);
        const int right = std::min(rect.Right, columns - 1);
        for (int column = left; column <= right; ++column) {
            const int rows = std::min(before.ColumnLength(column), after.ColumnLength(column));
            const int top = std::max(rect.Top, 0);
            const int end = std::min(rect.Bottom + 1, rows);
            if (top < end) {
                stretches.push_back({column, top, end});
            }
        }
    }
    const auto earlier = [](const TStretch& a, const TStretch& b) {
        return a.Column != b.Column ? a.Column < b.Column : a.Top < b.Top;
    };
    // A single-instance placement reports thousands of cells in order, and its placed cell
    // last: sorting by column first (counting) keeps that cheap.
    if (!std::is_sorted(stretches.begin(), stretches.end(), earlier)) {
        std::vector<std::size_t> starts(static_cast<std::size_t>(columns) + 1, 0);
        for (const TStretch& stretch : stretches) {
            ++starts[static_cast<std::size_t>(stretch.Column) + 1];
        }
        for (std::size_t i = 1; i < starts.size(); ++i) {
            starts[i] += starts[i - 1];
        }
        std::vector<TStretch> sorted(stretches.size());
        std::vector<std::size_t> next(starts.begin(), starts.end() - 1);
        for (const TStretch& stretch : stretches) {
            sorted[next[static_cast<std::size_t>(stretch.Column)]++] = stretch;
        }
        for (std::size_t column = 0; column + 1 < starts.size(); ++column) {
            const auto first = sorted.begin() + static_cast<std::ptrdiff_t>(starts[column]);
            const auto last = sorted.begin() + static_cast<std::ptrdiff_t>(starts[column + 1]);
            if (!std::is_sorted(first, last, earlier)) {
                std::sort(first, last, earlier);
            }
        }
        stretches = std::move(sorted);
    }
    std::vector<TStretch> joined;
    joined.reserve(stretches.size());
    for (const TStretch& stretch : stretches) {
        if (!joined.empty() && joined.back().Column == stretch.Column &&
            stretch.Top <= joined.back().End) {
            joined.back().End = std::max(joined.back().End, stretch.End);
        } else {
            joined.push_back(stretch);
        }
    }
    return joined;
}

}  // namespace

std::size_t THistoryEntry::Bytes() const {
    return sizeof(THistoryEntry) + What.capacity() + Runs.capacity() * sizeof(TCellRun) +
           Before.capacity() + After.capacity() + Scattered.capacity() * sizeof(std::uint32_t);
}

THistoryEntry CellChanges(const TLevelGrid& before, const TLevelGrid& after,
                          const std::vector<TGridRect>* regions, THistoryEntry reuse,
                          const std::vector<TCellPos>& cells, std::optional<TCell> emptiedFrom) {
    TChangeCollector collector(before, after, std::move(reuse));
    if (regions != nullptr && collector.ScanSingleCells(cells, *regions, emptiedFrom)) {
        return collector.Finish();
    }
    // Otherwise the cells are regions like the others.
    std::vector<TGridRect> joined;
    if (regions != nullptr && !cells.empty()) {
        joined.reserve(regions->size() + cells.size());
        joined = *regions;
        for (const TCellPos& cell : cells) {
            joined.push_back({cell.Column, cell.Row, cell.Column, cell.Row});
        }
        regions = &joined;
    }
    // Regions by the thousand, a few cells each, are looked through quicker as the whole level.
    const int columns = std::min(before.ColumnCount(), after.ColumnCount());
    const long long stored = static_cast<long long>(columns) * before.StoredHeight();
    if (regions != nullptr && regions->size() > 1024 &&
        static_cast<long long>(regions->size()) * 64 > stored) {
        regions = nullptr;
    }
    if (regions == nullptr) {
        for (int column = 0; column < columns; ++column) {
            const int rows = std::min(before.ColumnLength(column), after.ColumnLength(column));
            collector.Scan(column, 0, rows);
        }
    } else {
        for (const TStretch& stretch : Stretches(before, after, *regions)) {
            collector.Scan(stretch.Column, stretch.Top, stretch.End);
        }
    }
    return collector.Finish();
}

THistoryEntry FilledChange(std::vector<TGridRect> stretches, TCell before, TCell after,
                           THistoryEntry reuse) {
    std::sort(stretches.begin(), stretches.end(), [](const TGridRect& a, const TGridRect& b) {
        return Before(a.Left, a.Top, b.Left, b.Top);
    });
    THistoryEntry change;
    change.Runs.swap(reuse.Runs);
    change.Runs.clear();
    change.Before.swap(reuse.Before);
    change.Before.clear();
    change.After.swap(reuse.After);
    change.After.clear();
    if (before == after) {
        return change;
    }
    change.Runs.reserve(stretches.size());
    // Each run holds one value on either side, kept once for all: a run's cells are one value.
    change.Before.push_back(before);
    change.After.push_back(after);
    for (const TGridRect& stretch : stretches) {
        const int length = stretch.Bottom - stretch.Top + 1;
        change.Runs.push_back(NewRun(stretch.Left, stretch.Top, length, 0, true, 0, true));
        change.CellsChanged += length;
    }
    return change;
}

THistoryEntry InverseChange(const THistoryEntry& change, THistoryEntry reuse) {
    THistoryEntry inverse;
    inverse.Runs.swap(reuse.Runs);
    inverse.Before.swap(reuse.Before);
    inverse.After.swap(reuse.After);
    inverse.Scattered.swap(reuse.Scattered);
    inverse.Runs.assign(change.Runs.begin(), change.Runs.end());
    for (TCellRun& run : inverse.Runs) {
        const std::uint32_t beforeAt = run.BeforeAt;
        const std::uint32_t beforeUniform = run.BeforeUniform;
        run.BeforeAt = run.AfterAt;
        run.BeforeUniform = run.AfterUniform;
        run.AfterAt = beforeAt;
        run.AfterUniform = beforeUniform;
    }
    inverse.Before.assign(change.After.begin(), change.After.end());
    inverse.After.assign(change.Before.begin(), change.Before.end());
    inverse.Scattered.assign(change.Scattered.begin(), change.Scattered.end());
    inverse.ScatteredBefore = change.ScatteredAfter;
    inverse.ScatteredAfter = change.ScatteredBefore;
    inverse.CellsChanged = change.CellsChanged;
    return inverse;
}

TChangeHistory::TChangeHistory(std::size_t maxBytes)
    : FMaxBytes(maxBytes), FClock([] { return std::chrono::system_clock::now(); }) {}

void TChangeHistory::Start(std::string what) {
    FEntries.clear();
    FSpare = THistoryEntry{};
    FBytes = 0;
    Add(std::move(what), THistoryEntry{});
}

void TChangeHistory::Add(std::string what, THistoryEntry change) {
    change.What = std::move(what);
    change.When = FClock();
    ++FAdded;
    FBytes += change.Bytes();
    FEntries.push_back(std::move(change));
    ReleaseCells(FEntries.front());
    while (FEntries.size() > 1 && (FEntries.size() > MaxEntries || FBytes > FMaxBytes)) {
        DropOldest();
        ReleaseCells(FEntries.front());
    }
}

void TChangeHistory::DropOldest() {
    FBytes -= FEntries.front().Bytes();
    FEntries.pop_front();
}

// Nothing goes back past the oldest entry, so its own cells are never needed; their storage is
// kept for the next change (Spare).
void TChangeHistory::ReleaseCells(THistoryEntry& entry) {
    const std::size_t held = entry.Bytes();
    FSpare = THistoryEntry{};
    FSpare.Runs.swap(entry.Runs);
    FSpare.Before.swap(entry.Before);
    FSpare.After.swap(entry.After);
    FSpare.Scattered.swap(entry.Scattered);
    FBytes = FBytes - held + entry.Bytes();
}

THistoryEntry TChangeHistory::Spare() {
    return std::move(FSpare);
}

const THistoryEntry& TChangeHistory::Newest(int index) const {
    return FEntries[FEntries.size() - 1 - static_cast<std::size_t>(index)];
}

std::vector<TGridRect> TChangeHistory::ReturnTo(TLevelGrid& level, int index) const {
    std::vector<TGridRect> written;
    for (int newer = 0; newer < index; ++newer) {
        const THistoryEntry& entry = Newest(newer);
        for (const TCellRun& run : entry.Runs) {
            if (run.Column >= level.ColumnCount()) {
                continue;
            }
            auto& column = level[run.Column];
            const int length = std::min(run.Length, static_cast<int>(column.size()) - run.Top);
            if (length <= 0) {
                continue;
            }
            if (run.BeforeUniform) {
                std::memset(column.data() + run.Top, entry.Before[run.BeforeAt],
                            static_cast<std::size_t>(length));
            } else {
                std::memcpy(column.data() + run.Top, entry.Before.data() + run.BeforeAt,
                            static_cast<std::size_t>(length));
            }
            written.push_back({run.Column, run.Top, run.Column, run.Top + length - 1});
        }
        for (const std::uint32_t cell : entry.Scattered) {
            const int column = PackedColumn(cell);
            const int row = PackedRow(cell);
            if (level.Contains(column, row)) {
                level[column][row] = entry.ScatteredBefore;
                written.push_back({column, row, column, row});
            }
        }
    }
    return written;
}

}  // namespace lodeforge
