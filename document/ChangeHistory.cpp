#include "document/ChangeHistory.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace lodeforge {

namespace {

// Two changed stretches of a column this close together share a run: a run costs about as much
// as this many cells kept twice.
constexpr int JoinGap = 8;

// The first position from `at` on where the two columns differ, or `end`. Compares eight cells
// at a time, since most cells of a region are usually unchanged.
std::size_t NextDifference(const TCell* a, const TCell* b, std::size_t at, std::size_t end) {
    while (at + 8 <= end) {
        std::uint64_t x = 0;
        std::uint64_t y = 0;
        std::memcpy(&x, a + at, 8);
        std::memcpy(&y, b + at, 8);
        if (x != y) {
            break;
        }
        at += 8;
    }
    while (at < end && a[at] == b[at]) {
        ++at;
    }
    return at;
}

// A column's stretch of rows [Top, End) that a region covers.
struct TStretch {
    int Column;
    int Top;
    int End;
};

class TChangeCollector {
  public:
    TChangeCollector(const TLevelGrid& before, const TLevelGrid& after)
        : FBefore(before), FAfter(after) {}

    // Looks for changed cells in rows [top, end) of `column`, which both grids hold.
    void Scan(int column, int top, int end) {
        const TCell* a = FBefore[column].data();
        const TCell* b = FAfter[column].data();
        auto at = static_cast<std::size_t>(top);
        const auto stop = static_cast<std::size_t>(end);
        while (true) {
            at = NextDifference(a, b, at, stop);
            if (at == stop) {
                return;
            }
            std::size_t last = at;
            while (last < stop && a[last] != b[last]) {
                ++last;
            }
            FChanged += static_cast<long long>(last - at);
            Keep(column, static_cast<int>(at), static_cast<int>(last));
            at = last;
        }
    }

    THistoryEntry Finish() {
        THistoryEntry change;
        change.CellsChanged = FChanged;
        std::size_t cells = 0;
        for (TCellRun& run : FRuns) {
            run.Offset = cells;
            cells += static_cast<std::size_t>(run.Length);
        }
        change.Before.resize(cells);
        change.After.resize(cells);
        for (const TCellRun& run : FRuns) {
            const auto length = static_cast<std::size_t>(run.Length);
            std::memcpy(change.Before.data() + run.Offset, FBefore[run.Column].data() + run.Top,
                        length);
            std::memcpy(change.After.data() + run.Offset, FAfter[run.Column].data() + run.Top,
                        length);
        }
        FRuns.shrink_to_fit();
        change.Runs = std::move(FRuns);
        return change;
    }

  private:
    void Keep(int column, int top, int end) {
        if (!FRuns.empty()) {
            TCellRun& last = FRuns.back();
            if (last.Column == column && top - (last.Top + last.Length) <= JoinGap) {
                last.Length = end - last.Top;
                return;
            }
        }
        FRuns.push_back({column, top, end - top, 0});
    }

    const TLevelGrid& FBefore;
    const TLevelGrid& FAfter;
    std::vector<TCellRun> FRuns;
    long long FChanged = 0;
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
           Before.capacity() + After.capacity();
}

THistoryEntry CellChanges(const TLevelGrid& before, const TLevelGrid& after,
                          const std::vector<TGridRect>* regions) {
    TChangeCollector collector(before, after);
    if (regions == nullptr) {
        const int columns = std::min(before.ColumnCount(), after.ColumnCount());
        for (int column = 0; column < columns; ++column) {
            const int rows = std::min(before.ColumnLength(column), after.ColumnLength(column));
            if (std::memcmp(before[column].data(), after[column].data(),
                            static_cast<std::size_t>(rows)) != 0) {
                collector.Scan(column, 0, rows);
            }
        }
    } else {
        for (const TStretch& stretch : Stretches(before, after, *regions)) {
            collector.Scan(stretch.Column, stretch.Top, stretch.End);
        }
    }
    return collector.Finish();
}

TChangeHistory::TChangeHistory(std::size_t maxBytes)
    : FMaxBytes(maxBytes), FClock([] { return std::chrono::system_clock::now(); }) {}

void TChangeHistory::Start(std::string what) {
    FEntries.clear();
    FBytes = 0;
    Add(std::move(what), THistoryEntry{});
}

void TChangeHistory::Add(std::string what, THistoryEntry change) {
    change.What = std::move(what);
    change.When = FClock();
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

// Nothing goes back past the oldest entry, so its own cells are never needed.
void TChangeHistory::ReleaseCells(THistoryEntry& entry) {
    const std::size_t held = entry.Bytes();
    std::vector<TCellRun>().swap(entry.Runs);
    std::vector<TCell>().swap(entry.Before);
    std::vector<TCell>().swap(entry.After);
    FBytes = FBytes - held + entry.Bytes();
}

const THistoryEntry& TChangeHistory::Newest(int index) const {
    return FEntries[FEntries.size() - 1 - static_cast<std::size_t>(index)];
}

void TChangeHistory::ReturnTo(TLevelGrid& level, int index) const {
    for (int newer = 0; newer < index; ++newer) {
        const THistoryEntry& entry = Newest(newer);
        for (const TCellRun& run : entry.Runs) {
            if (run.Column >= level.ColumnCount()) {
                continue;
            }
            auto& column = level[run.Column];
            const int length = std::min(run.Length, static_cast<int>(column.size()) - run.Top);
            if (length > 0) {
                std::memcpy(column.data() + run.Top, entry.Before.data() + run.Offset,
                            static_cast<std::size_t>(length));
            }
        }
    }
}

}  // namespace lodeforge
