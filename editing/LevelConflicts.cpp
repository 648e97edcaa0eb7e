/*
 * Flattens the outcome of a level merge into one list of items to resolve and answers questions
 * about those still open. The constructor lists unkept content first, then header lines, then
 * blocks of cells, and a position in that list is the index that Take and Next work with.
 * Counting, outlining and stepping read the side taken afresh on each call, so they follow every
 * Take at once.
 */
#include "editing/LevelConflicts.h"

#include "common/IntegerText.h"
#include "document/Palette.h"
#include "editing/LevelHeader.h"

namespace lodeforge {

namespace {

// An exact match for TCell, so calls here choose it over the CellName(int) of Palette.h and get a
// std::string, which can be joined to the text of Why.
std::string CellName(TCell cell) {
    return IsEmptyCell(cell) ? "empty" : std::string(Palette[TileIndex(cell)].Text);
}

// Equal ends collapse to one number: 2 and 11 give "Column 2-11", 4 and 4 give "Column 4".
std::string Span(std::string_view what, int first, int last) {
    return std::string(what) + " " + std::to_string(first) +
           (last != first ? "-" + std::to_string(last) : std::string());
}

}  // namespace

TLevelConflicts::TLevelConflicts(const TLevelMerge& merge)
    : FOurs(merge.OursProperties), FTheirs(merge.TheirsProperties) {
    // One item for each piece of unkept content, with Base, Ours and Theirs left blank since there
    // is no value to choose between.
    for (const TUnkeptSide& side : merge.Unkept) {
        for (const TUnkeptContent& content : side.Content) {
            TConflictItem item;
            item.Kind = TConflictItem::TKind::NotMerged;
            item.Where = "The whole level";
            item.Why = side.Side +
                       " holds what the editor does not keep, so the level is not "
                       "merged: line " +
                       std::to_string(content.Line) +
                       (content.Column > 0 ? ", column " + std::to_string(content.Column) : "") +
                       ": " + content.Message;
            FItems.push_back(std::move(item));
        }
    }
    for (const THeaderConflict& conflict : merge.HeaderConflicts) {
        TConflictItem item;
        item.Kind = TConflictItem::TKind::Header;
        item.HeaderLine = conflict.Line;
        item.Where = "Header " + std::string(HeaderNames[conflict.Line]);
        item.Base = conflict.Base.value_or("none");
        item.Ours = conflict.Ours;
        item.Theirs = conflict.Theirs;
        item.Why = conflict.Why;
        FItems.push_back(std::move(item));
    }
    for (const TConflictBlock& block : merge.CellConflicts) {
        TConflictItem item;
        item.Kind = TConflictItem::TKind::Cells;
        item.Block = block;
        const long long count = block.CellCount();
        item.Where = Span("Column", block.Cells.Left, block.Cells.Right) + ", " +
                     Span("Row", block.Cells.Top, block.Cells.Bottom) +
                     (count > 1 ? " (" + GroupedDigits(count) + " cells)" : "");
        item.Base = block.BaseUndecided ? "undecided" : CellName(block.Base);
        item.Ours = CellName(block.Ours);
        item.Theirs = CellName(block.Theirs);
        // Being outside takes precedence over the single-instance reason. If ours is empty there,
        // the tile is named from theirs: empty against Gem Crate reads "a level holds one Gem
        // Crate".
        item.Why = block.Outside ? "outside the merged level"
                   : block.SingleInstance
                       ? "a level holds one " +
                             CellName(IsEmptyCell(block.Ours) ? block.Theirs : block.Ours)
                       : "";
        FItems.push_back(std::move(item));
    }
}

// Items that aren't Takeable count too, so this can stay above zero while UnresolvedCells has
// nothing to outline.
int TLevelConflicts::Unresolved() const {
    int count = 0;
    for (const TConflictItem& item : FItems) {
        count += item.Taken == TConflictSide::None ? 1 : 0;
    }
    return count;
}

std::vector<TGridRect> TLevelConflicts::UnresolvedCells() const {
    std::vector<TGridRect> cells;
    for (const TConflictItem& item : FItems) {
        if (item.Kind == TConflictItem::TKind::Cells && !item.Block.Outside &&
            item.Taken == TConflictSide::None) {
            cells.push_back(item.Block.Cells);
        }
    }
    return cells;
}

std::optional<std::size_t> TLevelConflicts::Next(int item, int direction) const {
    const int count = static_cast<int>(FItems.size());
    if (count == 0) {
        return std::nullopt;
    }
    // With no item chosen, the start lies just beyond the end, so the first step lands on item 0
    // going forward or on the last item going back.
    int at = item < 0 ? (direction > 0 ? -1 : count) : item;
    for (int step = 0; step < count; ++step) {
        // The remainder of a negative number is negative in C++, hence the added count: from item
        // 0 of 5, going back gives -1, then 4. After `count` single steps the search is back at
        // `item` itself, so a sole unresolved item finds itself again.
        at = ((at + direction) % count + count) % count;
        if (FItems[static_cast<std::size_t>(at)].Taken == TConflictSide::None) {
            return static_cast<std::size_t>(at);
        }
    }
    return std::nullopt;
}

}  // namespace lodeforge
