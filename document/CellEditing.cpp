#include "document/CellEditing.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>

#include "common/SpeedPaths.h"
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lodeforge {

void FillCells(TLevelGrid& level, const TGridRect& rect, TCell value) {
    const int left = std::max(rect.Left, 0);
    const int right = std::min(rect.Right, level.ColumnCount() - 1);
    for (int column = left; column <= right; ++column) {
        auto& cells = level[column];
        const int top = std::max(rect.Top, 0);
        const int bottom = std::min(rect.Bottom, static_cast<int>(cells.size()) - 1);
        if (top <= bottom) {
            std::fill(cells.begin() + top, cells.begin() + bottom + 1, value);
        }
    }
}

namespace {

// How many bits are set, in plain 64-bit arithmetic: the build targets every x86-64 processor,
// and the first of them lack a bit-count instruction (std::popcount would call a function).
int BitCount(std::uint64_t bits) {
    bits -= (bits >> 1) & 0x5555555555555555u;
    bits = (bits & 0x3333333333333333u) + ((bits >> 2) & 0x3333333333333333u);
    bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return static_cast<int>((bits * 0x0101010101010101u) >> 56);
}

// Finds the cells of one column holding `value`, a stretch of at most StretchCells cells at a
// time, empties them and lists them in `emptied`, in row order.
class TCopyFinder {
  public:
    static constexpr std::size_t StretchCells = 1024;

    TCopyFinder(TCell value, std::vector<TCellPos>& emptied) : FValue(value), FEmptied(emptied) {
#if defined(__SSE2__)
        FWide = _mm_set1_epi8(static_cast<char>(value));
#endif
    }

    void Column(int column, TCell* cells, std::size_t length) {
        for (std::size_t start = 0; start < length; start += StretchCells) {
            const std::size_t end = std::min(start + StretchCells, length);
            FFound = 0;
            std::size_t row = start;
#if defined(__SSE2__)
            if (FVectors) {
                for (; row + 64 <= end; row += 64) {
                    Note(CopiesIn(cells + row), row);
                }
                // The last cells of a column of 64 or more: the 64 ending with it, less those
                // looked at already.
                if (row < end && length >= 64) {
                    Note(CopiesIn(cells + end - 64) >> (64 - (end - row)), row);
                    row = end;
                }
            }
#endif
            for (; row < end; ++row) {
                if (cells[row] == FValue) {
                    FRows[FFound++] = static_cast<std::uint16_t>(row);
                }
            }
            for (std::size_t i = 0; i < FFound; ++i) {
                cells[FRows[i]] = EmptyCell;
            }
            const std::size_t listed = FEmptied.size();
            FEmptied.resize(listed + FFound);
            TCellPos* const emptied = FEmptied.data() + listed;
            for (std::size_t i = 0; i < FFound; ++i) {
                emptied[i] = {column, FRows[i]};
            }
        }
    }

  private:
#if defined(__SSE2__)
    // Bit i set where cell i of the 64 at `cells` holds the value, sixteen compared at a time.
    std::uint64_t CopiesIn(const TCell* cells) const {
        const auto part = [&](int at) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + at));
            return static_cast<std::uint64_t>(
                static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, FWide))));
        };
        return part(0) | part(16) << 16 | part(32) << 32 | part(48) << 48;
    }
#endif

    // Lists the rows of the bits set, from row `first` on. Most 64 cells hold no copy or a
    // few: four are written whether there or not (into the room past the list), which spares
    // the search a branch it would often guess wrong.
    void Note(std::uint64_t copies, std::size_t first) {
        const int count = BitCount(copies);
        std::uint16_t* const rows = FRows.data() + FFound;
        const auto base = static_cast<unsigned>(first);
        // The lowest bit set; with none left any row will do (the top bit keeps the count
        // of zeros defined, which spares a branch too).
        const auto next = [&] {
            const auto row = static_cast<std::uint16_t>(
                base + static_cast<unsigned>(std::countr_zero(copies | std::uint64_t{1} << 63)));
            copies &= copies - 1;
            return row;
        };
        for (int i = 0; i < 4; ++i) {
            rows[i] = next();
        }
        for (int i = 4; i < count; ++i) {
            rows[i] = next();
        }
        FFound += static_cast<std::size_t>(count);
    }

    TCell FValue;
    std::vector<TCellPos>& FEmptied;
#if defined(__SSE2__)
    __m128i FWide;
    bool FVectors = SpeedPathRuns(TProcessorFeature::Sse2);
#endif
    // The rows found in the stretch (16 bits hold any: no column is longer than
    // MaxStoredExtent), with room for four written past the last of them.
    static_assert(MaxStoredExtent <= 0xFFFF, "a row of the level must fit in 16 bits");
    std::array<std::uint16_t, StretchCells + 4> FRows{};
    std::size_t FFound = 0;
};

}  // namespace

TPlacement PlaceTile(TLevelGrid& level, const TGridRect& selection, int position) {
    TPlacement placement;
    const TCell value = CellOfPosition(position);
    if (!IsSingleInstanceTile(position)) {
        FillCells(level, selection, value);
        return placement;
    }
    placement.SingleInstance = true;
    // Room for a copy in every 32 cells at once, so that even a level strewn with copies does
    // not copy the list as it grows; room never written takes no memory.
    placement.Emptied.reserve(static_cast<std::size_t>(level.ColumnCount()) *
                              static_cast<std::size_t>(level.StoredHeight()) / 32);
    TCopyFinder finder(value, placement.Emptied);
    for (int column = 0; column < level.ColumnCount(); ++column) {
        finder.Column(column, level[column].data(), level[column].size());
    }
    placement.Placed = {selection.Left, selection.Top};
    if (level.Contains(selection.Left, selection.Top)) {
        level[selection.Left][selection.Top] = value;
    }
    return placement;
}

TReplacement ReplaceTile(TLevelGrid& level, const TGridRect& area, int from, int to) {
    TReplacement replacement;
    const TCell wanted = CellOfPosition(from);
    const TCell value = CellOfPosition(to);
    const auto matches = [&](TCell cell) {
        return IsEmptyCell(wanted) ? IsEmptyCell(cell) : cell == wanted;
    };
    const int left = std::max(area.Left, 0);
    const int right = std::min(area.Right, level.ColumnCount() - 1);
    const int top = std::max(area.Top, 0);
    std::optional<TCellPos> first;
    for (int column = left; column <= right; ++column) {
        auto& cells = level[column];
        const int bottom = std::min(area.Bottom, static_cast<int>(cells.size()) - 1);
        for (int row = top; row <= bottom; ++row) {
            if (matches(cells[static_cast<std::size_t>(row)])) {
                ++replacement.Matches;
                if (!first) {
                    first = TCellPos{column, row};
                }
                if (!IsSingleInstanceTile(to)) {
                    cells[static_cast<std::size_t>(row)] = value;
                }
            }
        }
    }
    if (!first || !IsSingleInstanceTile(to)) {
        return replacement;
    }
    // Every match and every copy of the tile empty, then the tile into the first match.
    for (int column = 0; column < level.ColumnCount(); ++column) {
        auto& cells = level[column];
        for (int row = 0; row < static_cast<int>(cells.size()); ++row) {
            TCell& cell = cells[static_cast<std::size_t>(row)];
            const bool match = area.Contains(column, row) && matches(cell);
            if ((match || cell == value) && TCellPos{column, row} != *first) {
                if (!IsEmptyCell(cell)) {
                    replacement.Emptied.push_back({column, row});
                }
                cell = EmptyCell;
            }
        }
    }
    level[first->Column][first->Row] = value;
    return replacement;
}

}  // namespace lodeforge

namespace lodeforge {

namespace {

// Whether `cell` extends the run `run` (one row high or one column wide) at either end.
bool ExtendsRun(const TGridRect& run, const TCellPos& cell) {
    if (run.Top == run.Bottom && cell.Row == run.Top &&
        (cell.Column == run.Right + 1 || cell.Column == run.Left - 1)) {
        return true;
    }
    return run.Left == run.Right && cell.Column == run.Left &&
           (cell.Row == run.Bottom + 1 || cell.Row == run.Top - 1);
}

void AddToRuns(std::vector<TGridRect>& runs, const TCellPos& cell) {
    if (!runs.empty() && ExtendsRun(runs.back(), cell)) {
        TGridRect& run = runs.back();
        run.Left = std::min(run.Left, cell.Column);
        run.Right = std::max(run.Right, cell.Column);
        run.Top = std::min(run.Top, cell.Row);
        run.Bottom = std::max(run.Bottom, cell.Row);
        return;
    }
    runs.push_back({cell.Column, cell.Row, cell.Column, cell.Row});
}

// The first row from `from` (up to `end`) whose cell does not hold `value`; `end` when all do.
// A fill walks down whole columns of one value, so the cells are compared many at a time.
int EndOfRun(const TCell* cells, int from, int end, TCell value) {
    int row = from;
#if defined(__SSE2__)
    static const bool Vectors = SpeedPathRuns(TProcessorFeature::Sse2);
    if (Vectors) {
        const __m128i wide = _mm_set1_epi8(static_cast<char>(value));
        // Sixty-four cells at a time while they all hold the value, then sixteen.
        const auto same = [&](int at) {
            return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + at)),
                                  wide);
        };
        for (; row + 64 <= end; row += 64) {
            const __m128i all = _mm_and_si128(_mm_and_si128(same(row), same(row + 16)),
                                              _mm_and_si128(same(row + 32), same(row + 48)));
            if (_mm_movemask_epi8(all) != 0xFFFF) {
                break;
            }
        }
        for (; row + 16 <= end; row += 16) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + row));
            const int differs = _mm_movemask_epi8(_mm_cmpeq_epi8(block, wide)) ^ 0xFFFF;
            if (differs != 0) {
                return row + std::countr_zero(static_cast<unsigned>(differs));
            }
        }
    }
#endif
    std::uint64_t pattern = 0;
    std::memset(&pattern, static_cast<unsigned char>(value), sizeof pattern);
    for (; row + 8 <= end; row += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, cells + row, sizeof word);
        if (const std::uint64_t differs = word ^ pattern; differs != 0) {
            // The first differing byte in memory order.
            if constexpr (std::endian::native == std::endian::little) {
                return row + std::countr_zero(differs) / 8;
            } else {
                return row + std::countl_zero(differs) / 8;
            }
        }
    }
    while (row < end && cells[row] == value) {
        ++row;
    }
    return row;
}

// The first row from `from` (up to `end`) whose cell holds `value`; `end` when none does.
int StartOfRun(const TCell* cells, int from, int end, TCell value) {
    if (from >= end) {
        return end;
    }
    const void* found = std::memchr(cells + from, static_cast<unsigned char>(value),
                                    static_cast<std::size_t>(end - from));
    return found == nullptr ? end : static_cast<int>(static_cast<const TCell*>(found) - cells);
}

}  // namespace

bool PlacementChangesCells(const TLevelGrid& level, const TGridRect& rect, int position) {
    const TCell value = CellOfPosition(position);
    if (IsSingleInstanceTile(position)) {
        if (!level.Contains(rect.Left, rect.Top) || level[rect.Left][rect.Top] != value) {
            return true;
        }
        int copies = 0;
        for (const TLevelGrid::TColumn& column : level.Columns()) {
            const int length = static_cast<int>(column.size());
            for (int row = StartOfRun(column.data(), 0, length, value); row < length;
                 row = StartOfRun(column.data(), row + 1, length, value)) {
                if (++copies > 1) {
                    return true;
                }
            }
        }
        return false;
    }
    const int right = std::min(rect.Right, level.ColumnCount() - 1);
    for (int column = std::max(rect.Left, 0); column <= right; ++column) {
        const int top = std::max(rect.Top, 0);
        const int end = std::min(rect.Bottom + 1, level.ColumnLength(column));
        if (top < end && EndOfRun(level[column].data(), top, end, value) != end) {
            return true;
        }
    }
    return false;
}

bool AnyCellDiffers(const TLevelGrid& level, const std::vector<TCellPos>& cells, TCell value) {
    return std::any_of(cells.begin(), cells.end(), [&](const TCellPos& cell) {
        return level.Contains(cell.Column, cell.Row) && level[cell.Column][cell.Row] != value;
    });
}

std::vector<TGridRect> PaintCells(TLevelGrid& level, const std::vector<TCellPos>& cells,
                                  TCell value) {
    std::vector<TGridRect> runs;
    for (const TCellPos& cell : cells) {
        if (level.Contains(cell.Column, cell.Row)) {
            level[cell.Column][cell.Row] = value;
            AddToRuns(runs, cell);
        }
    }
    return runs;
}

std::vector<TGridRect> MoveTile(TLevelGrid& level, TCellPos from, TCellPos to, TCell value,
                                TCell& covered) {
    std::vector<TGridRect> changed;
    if (from == to) {
        return changed;
    }
    if (level.Contains(from.Column, from.Row)) {
        level[from.Column][from.Row] = covered;
        changed.push_back({from.Column, from.Row, from.Column, from.Row});
    }
    covered = EmptyCell;
    if (level.Contains(to.Column, to.Row)) {
        covered = level[to.Column][to.Row];
        level[to.Column][to.Row] = value;
        changed.push_back({to.Column, to.Row, to.Column, to.Row});
    }
    return changed;
}

// Column by column: a run of cells of the old value in one column is filled whole, and the runs
// of the old value beside it in the neighbouring columns become the next runs to fill. A run is
// filled whole or not at all, so a run found twice is skipped the second time.
std::optional<TGridRect> FloodFill(TLevelGrid& level, TCellPos start, TCell value, int columns,
                                   int rows, std::vector<TGridRect>* filled) {
    columns = std::min(columns, level.ColumnCount());
    const auto height = [&](int column) { return std::min(rows, level.ColumnLength(column)); };
    if (start.Column < 0 || start.Column >= columns || start.Row < 0 ||
        start.Row >= height(start.Column)) {
        return std::nullopt;
    }
    const TCell old = level[start.Column][start.Row];
    if (old == value) {
        return std::nullopt;
    }
    struct TRun {
        int Column;
        int Top;
        int Bottom;  // inclusive; the run may reach further once it is filled
        // The run filled beside it that found it: those rows of that column hold the new value.
        int FromColumn = -1;
        int FromTop = 0;
        int FromBottom = -1;
    };
    std::vector<TRun> pending{{start.Column, start.Row, start.Row}};
    TGridRect bounds{start.Column, start.Row, start.Column, start.Row};
    while (!pending.empty()) {
        const TRun run = pending.back();
        pending.pop_back();
        TCell* const cells = level[run.Column].data();
        if (cells[run.Top] != old) {
            continue;  // filled already
        }
        const int columnHeight = height(run.Column);
        int top = run.Top;
        while (top > 0 && cells[top - 1] == old) {
            --top;
        }
        const int bottom = EndOfRun(cells, run.Bottom + 1, columnHeight, old) - 1;
        std::fill(cells + top, cells + bottom + 1, value);
        if (filled != nullptr) {
            filled->push_back({run.Column, top, run.Column, bottom});
        }
        bounds.Left = std::min(bounds.Left, run.Column);
        bounds.Right = std::max(bounds.Right, run.Column);
        bounds.Top = std::min(bounds.Top, top);
        bounds.Bottom = std::max(bounds.Bottom, bottom);
        for (const int next : {run.Column - 1, run.Column + 1}) {
            if (next < 0 || next >= columns) {
                continue;
            }
            const TCell* const beside = level[next].data();
            const int end = std::min(bottom + 1, height(next));
            const auto look = [&](int from, int to) {
                for (int row = StartOfRun(beside, from, to, old); row < to;
                     row = StartOfRun(beside, row, to, old)) {
                    const int runEnd = EndOfRun(beside, row, to, old);
                    pending.push_back({next, row, runEnd - 1, run.Column, top, bottom});
                    row = runEnd;
                }
            };
            if (next == run.FromColumn) {
                // The run that found this one is filled: only the rows past it are looked at.
                look(top, std::min(end, run.FromTop));
                look(std::max(top, run.FromBottom + 1), end);
            } else {
                look(top, end);
            }
        }
    }
    return bounds;
}

}  // namespace lodeforge
