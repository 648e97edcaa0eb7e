// Checks arbitrary bytes as a map file with every limit on the findings kept, and merges three
// maps cut from the bytes (at the first two 0x01 bytes). Aborts when a limited check disagrees
// with the whole one, or when a merge of unchanged sides changes a cell, reports a conflict, or
// leaves a single-instance tile more often than either side holds it.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "document/CellMerge.h"
#include "mapformat/MapCheck.h"
#include "mapformat/MapFile.h"

namespace {

using namespace lodeforge;

// Aborts in every build type, unlike assert, which NDEBUG removes.
void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "map check and merge: %s\n", what);
        std::abort();
    }
}

// The check without a limit is the reference, so it must itself have kept every finding it counted
// before the limited ones are compared with it.
void CheckLimits(std::string_view bytes) {
    const TMapCheck all = CheckMapFile(bytes);
    Check(all.Count() == static_cast<std::int64_t>(all.Findings.size()), "whole check drops");
    for (const std::size_t kept : {std::size_t{0}, std::size_t{1}, std::size_t{5}}) {
        const TMapCheck part = CheckMapFile(bytes, kept);
        Check(part.Errors == all.Errors && part.Warnings == all.Warnings, "counts differ");
        // With 3 findings and a limit of 1, one is shown and the groups of those not kept must add
        // up to 2; with a limit of 5 all 3 are shown and the groups add up to 0.
        const std::size_t shown = std::min(kept, all.Findings.size());
        Check(part.Findings.size() == shown, "kept count");
        // The size check above keeps this comparison inside the whole list, since std::equal takes
        // its length from the limited one.
        Check(std::equal(part.Findings.begin(), part.Findings.end(), all.Findings.begin()),
              "kept findings are not the first");
        std::int64_t more = 0;
        for (const TFindingGroup& group : part.NotKept) {
            more += group.Count;
        }
        Check(more == all.Count() - static_cast<std::int64_t>(shown), "groups miscount");
        Check(part.Headline == all.Headline, "headline differs");
    }
}

struct TSide {
    TLevelGrid Level;
    int Columns = 0;
    int Rows = 0;
    TShownCells Shown() const { return {Level, Columns, Rows}; }
};

// A refused map gives no side, which ends the merge check quietly. Any other exception passes
// through and fails the run.
std::optional<TSide> Side(std::string_view bytes) {
    try {
        const TMapFile map = ReadMapFile(bytes, "fuzz");
        return TSide{LoadedLevel(map), FieldValue(map.Width), FieldValue(map.Height)};
    } catch (const TMapFileError&) {
        return std::nullopt;
    }
}

// Compares just the side's own rectangle; the merged level must be at least that large, and its
// cells beyond are not looked at.
bool SameCells(const TLevelGrid& merged, const TShownCells& side) {
    for (int column = 0; column < side.Columns; ++column) {
        for (int row = 0; row < side.Rows; ++row) {
            if (merged[column][row] != side.At(column, row)) {
                return false;
            }
        }
    }
    return true;
}

// Counts by cell value, which serves as the index, so empty cells are left out before indexing.
// The area may be larger than the side itself, as when both sides are counted over the merged
// size.
std::array<std::int64_t, PaletteSize> Copies(const TShownCells& cells, int columns, int rows) {
    std::array<std::int64_t, PaletteSize> copies{};
    for (int column = 0; column < columns; ++column) {
        for (int row = 0; row < rows; ++row) {
            if (const TCell cell = cells.At(column, row); !IsEmptyCell(cell)) {
                ++copies[static_cast<std::size_t>(cell)];
            }
        }
    }
    return copies;
}

void CheckMerges(std::string_view bytes) {
    const std::size_t first = bytes.find('\x01');
    // In "A\x01B\x01C" the marks are at 1 and 3, giving the maps "A", "B" and "C". Later 0x01
    // bytes stay in the third map.
    const std::size_t second =
        first == std::string_view::npos ? first : bytes.find('\x01', first + 1);
    if (second == std::string_view::npos) {
        return;
    }
    const std::optional<TSide> base = Side(bytes.substr(0, first));
    const std::optional<TSide> ours = Side(bytes.substr(first + 1, second - first - 1));
    const std::optional<TSide> theirs = Side(bytes.substr(second + 1));
    if (!base || !ours || !theirs) {
        return;
    }
    // With base, ours and theirs all the same map, the merge has nothing to decide and must return
    // that map.
    for (const TSide* side : {&*base, &*ours, &*theirs}) {
        const TCellMerge same =
            MergeCells(side->Shown(), side->Shown(), side->Shown(), side->Columns, side->Rows);
        Check(same.Conflicts.empty() && SameCells(same.Level, side->Shown()), "x, x, x");
    }
    // Theirs equals the base, so every difference is ours and must win without a conflict. The
    // merge runs at our size, which may be smaller or larger than the base's.
    const TCellMerge onlyOurs =
        MergeCells(base->Shown(), ours->Shown(), base->Shown(), ours->Columns, ours->Rows);
    Check(onlyOurs.Conflicts.empty() && SameCells(onlyOurs.Level, ours->Shown()), "ours alone");
    const TCellMerge onlyTheirs =
        MergeCells(base->Shown(), base->Shown(), theirs->Shown(), theirs->Columns, theirs->Rows);
    Check(onlyTheirs.Conflicts.empty() && SameCells(onlyTheirs.Level, theirs->Shown()),
          "theirs alone");
    // The larger extent is taken in each direction separately: 30 x 20 and 25 x 40 merge at 30 x
    // 40.
    const int columns = std::max(ours->Columns, theirs->Columns);
    const int rows = std::max(ours->Rows, theirs->Rows);
    // Both sides may have changed the same cell, so conflicts are legitimate here and only the
    // tile counts are checked.
    const TCellMerge both =
        MergeCells(base->Shown(), ours->Shown(), theirs->Shown(), columns, rows);
    const TLevelGrid& merged = both.Level;
    const auto mergedCopies = Copies({merged, columns, rows}, columns, rows);
    const auto oursCopies = Copies(ours->Shown(), columns, rows);
    const auto theirsCopies = Copies(theirs->Shown(), columns, rows);
    for (const int tile : SingleInstanceTiles) {
        const auto t = static_cast<std::size_t>(tile);
        // When each side adds the tile in a different cell, the merge may hold one, not two. A
        // side that already holds 3 copies raises the bound to 3, because the merge need not
        // remove what a map came with.
        Check(mergedCopies[t] <= std::max<std::int64_t>({1, oursCopies[t], theirsCopies[t]}),
              "a single-instance tile added twice");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // Both checks take the whole input: the first reads it as one map, 0x01 bytes included, and
    // the second does nothing unless it holds two of them.
    CheckLimits(bytes);
    CheckMerges(bytes);
    return 0;
}
