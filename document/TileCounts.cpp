#include "document/TileCounts.h"

#include <algorithm>

namespace lodeforge {

void TTileCounts::Recount(const TLevelGrid& level, int columns, int rows) {
    FCounts.fill(0);
    FColumns = columns;
    FRows = rows;
    CountArea(level, 0, columns, 0, rows, 1);
}

// Each side of a run counted on its own: a side kept as one value at once, for the cells of the
// run inside the counted area; the scattered cells inside it by their two values at once.
void TTileCounts::Apply(const THistoryEntry& change) {
    for (const TCellRun& run : change.Runs) {
        if (run.Column >= FColumns) {
            continue;
        }
        const int inside = std::min(run.Length, FRows - run.Top);
        if (inside <= 0) {
            continue;
        }
        if (run.BeforeUniform) {
            FCounts[Slot(change.Before[run.BeforeAt])] -= inside;
        } else {
            for (int i = 0; i < inside; ++i) {
                --FCounts[Slot(change.Before[run.BeforeAt + static_cast<std::uint32_t>(i)])];
            }
        }
        if (run.AfterUniform) {
            FCounts[Slot(change.After[run.AfterAt])] += inside;
        } else {
            for (int i = 0; i < inside; ++i) {
                ++FCounts[Slot(change.After[run.AfterAt + static_cast<std::uint32_t>(i)])];
            }
        }
    }
    long long scattered = 0;
    for (const std::uint32_t cell : change.Scattered) {
        scattered += PackedColumn(cell) < FColumns && PackedRow(cell) < FRows ? 1 : 0;
    }
    FCounts[Slot(change.ScatteredBefore)] -= scattered;
    FCounts[Slot(change.ScatteredAfter)] += scattered;
}

void TTileCounts::Resize(const TLevelGrid& level, int columns, int rows) {
    // Columns first, at the old height; then rows, across the new width.
    if (columns > FColumns) {
        CountArea(level, FColumns, columns, 0, FRows, 1);
    } else {
        CountArea(level, columns, FColumns, 0, FRows, -1);
    }
    if (rows > FRows) {
        CountArea(level, 0, columns, FRows, rows, 1);
    } else {
        CountArea(level, 0, columns, rows, FRows, -1);
    }
    FColumns = columns;
    FRows = rows;
}

void TTileCounts::CountArea(const TLevelGrid& level, int left, int right, int top, int bottom,
                            int sign) {
    if (left >= right || top >= bottom) {
        return;
    }
    // Four tallies side by side, so consecutive cells of one value do not wait on each other.
    std::array<std::array<long long, PaletteSize + 1>, 4> tallies{};
    long long missing = 0;
    for (int column = left; column < right; ++column) {
        if (column >= level.ColumnCount()) {
            missing += static_cast<long long>(right - column) * (bottom - top);
            break;
        }
        const auto& cells = level[column];
        const int stored = std::min(bottom, static_cast<int>(cells.size()));
        int row = top;
        for (; row + 4 <= stored; row += 4) {
            for (std::size_t lane = 0; lane < 4; ++lane) {
                ++tallies[lane][Slot(cells[static_cast<std::size_t>(row) + lane])];
            }
        }
        for (; row < stored; ++row) {
            ++tallies[0][Slot(cells[static_cast<std::size_t>(row)])];
        }
        missing += std::max(0, bottom - std::max(stored, top));
    }
    for (std::size_t slot = 0; slot < FCounts.size(); ++slot) {
        const long long total =
            tallies[0][slot] + tallies[1][slot] + tallies[2][slot] + tallies[3][slot];
        FCounts[slot] += sign * total;
    }
    FCounts[0] += sign * missing;
}

}  // namespace lodeforge
