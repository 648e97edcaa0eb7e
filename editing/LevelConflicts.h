#pragma once

// The conflicts a merge left in a level, as a designer resolves them one by one: each header
// line, rectangle of cells or unmerged level, with what base, ours and theirs hold there, and
// the side taken at it.

#include <optional>
#include <string>
#include <vector>

#include "common/GridRect.h"
#include "document/LevelProperties.h"
#include "editing/LevelMerge.h"

namespace lodeforge {

enum class TConflictSide { None, Ours, Theirs };

struct TConflictItem {
    enum class TKind { Header, Cells, NotMerged };
    TKind Kind = TKind::Cells;
    std::size_t HeaderLine = 0;  // Header: an index into HeaderNames
    TConflictBlock Block;        // Cells
    // As the window lists it: "Header terrain", "Column 2-11, Row 3-7 (50 cells)".
    std::string Where;
    std::string Base;  // text, the title's bytes as they stand
    std::string Ours;
    std::string Theirs;
    std::string Why;  // more than a differing change; for NotMerged, what would be lost
    TConflictSide Taken = TConflictSide::None;

    // Whether a side can be taken here by the editor (not at a level that was not merged, nor
    // at cells outside the merged level).
    bool Takeable() const {
        return Kind == TKind::Header || (Kind == TKind::Cells && !Block.Outside);
    }
};

class TLevelConflicts {
  public:
    TLevelConflicts() = default;
    explicit TLevelConflicts(const TLevelMerge& merge);

    const std::vector<TConflictItem>& Items() const { return FItems; }
    bool Empty() const { return FItems.empty(); }
    // The items no side has been taken at yet.
    int Unresolved() const;
    // The cells of the rectangles still unresolved, for the grid's outline.
    std::vector<TGridRect> UnresolvedCells() const;
    void Take(std::size_t item, TConflictSide side) { FItems[item].Taken = side; }
    // The next (+1) or previous (-1) item from `item` that is unresolved, going round; from no
    // item (-1) the first or the last. No value when every item is resolved.
    std::optional<std::size_t> Next(int item, int direction) const;

    // The header lines of each side, for taking one.
    const TLevelProperties& OursProperties() const { return FOurs; }
    const TLevelProperties& TheirsProperties() const { return FTheirs; }

  private:
    std::vector<TConflictItem> FItems;
    TLevelProperties FOurs;
    TLevelProperties FTheirs;
};

}  // namespace lodeforge
