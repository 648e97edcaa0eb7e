/*
 * Paints a copied block into the level, one copy for each cell of a stroke, while keeping every
 * single-instance tile down to one copy. StampOf prepares the block once and StampStrokeOf makes
 * the stroke state that goes with it. Each stamp is then clipped to a rectangle, its
 * single-instance tiles are given their landing cells, older copies are emptied, and only then are
 * the cells written. StampChangesCells goes through the same steps without writing, so it answers
 * for StampBlock only when given the same arguments and the stroke state from before that stamp.
 * Singles, the landings and the stroke's entries share one index, so a stroke state fits only the
 * block it was made from.
 */
#include "document/Stamp.h"

#include <algorithm>

#include "document/CellEditing.h"
#include "document/Palette.h"

namespace lodeforge {

namespace {

// Where each single-instance tile of the block lands when the part `area` of the level is
// written from block cell (area.Left - at.Column, area.Top - at.Row) on: the first block cell in
// the area holding it, column by column, as a level cell; none where the area cuts it off.
std::vector<std::optional<TCellPos>> Landings(const TStampBlock& stamp, TCellPos at,
                                              const TGridRect& area) {
    std::vector<std::optional<TCellPos>> landings(stamp.Singles.size());
    if (stamp.Singles.empty()) {
        return landings;
    }
    std::size_t found = 0;
    // Stops going to further columns once every tile has landed. Level cells turn into block cells
    // by subtracting `at`: with at.Column -2 the area starts at level column 0, which is block
    // column 2.
    for (int column = area.Left; column <= area.Right && found < landings.size(); ++column) {
        const TLevelGrid::TColumn& cells = stamp.Cells[column - at.Column];
        for (int row = area.Top; row <= area.Bottom; ++row) {
            const TCell value = cells[static_cast<std::size_t>(row - at.Row)];
            if (!IsSingleInstanceTile(value)) {
                continue;
            }
            // The search can't miss, because StampOf put every single-instance value of the block
            // into Singles; a Singles list out of step with Cells would index past the landings.
            const auto single = std::find(stamp.Singles.begin(), stamp.Singles.end(), value);
            auto& landing = landings[static_cast<std::size_t>(single - stamp.Singles.begin())];
            if (!landing) {
                landing = TCellPos{column, row};
                ++found;
            }
        }
    }
    return landings;
}

// The value block cell (column, row) of the level writes: a single-instance tile only where it
// lands.
TCell WrittenValue(const TStampBlock& stamp, const std::vector<std::optional<TCellPos>>& landings,
                   TCellPos at, int column, int row) {
    const TCell value = stamp.Cells[column - at.Column][static_cast<std::size_t>(row - at.Row)];
    if (!IsSingleInstanceTile(value)) {
        return value;
    }
    const auto single = std::find(stamp.Singles.begin(), stamp.Singles.end(), value);
    const auto& landing = landings[static_cast<std::size_t>(single - stamp.Singles.begin())];
    // A second copy inside the block differs from the landing and so writes empty, which also
    // clears whatever the level held there.
    return landing == TCellPos{column, row} ? value : EmptyCell;
}

// Searches whole stored columns, not just the visible width and height, because the first landing
// of a stroke empties hidden copies too. A copy at `besides` doesn't count, as the stamp would
// write the same value there again.
bool HoldsCopyBesides(const TLevelGrid& level, TCell value, TCellPos besides) {
    for (int column = 0; column < level.ColumnCount(); ++column) {
        const TLevelGrid::TColumn& cells = level[column];
        for (auto found = std::find(cells.begin(), cells.end(), value); found != cells.end();
             found = std::find(found + 1, cells.end(), value)) {
            if (TCellPos{column, static_cast<int>(found - cells.begin())} != besides) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

TStampBlock StampOf(const TLevelGrid& block) {
    TStampBlock stamp;
    stamp.Cells = block;
    stamp.Columns = block.ColumnCount();
    // Column 0 gives the height for the whole block, so the other columns must be at least as
    // long. A block without columns gets 0 rows, and StampArea then yields nothing.
    stamp.Rows = block.ColumnCount() > 0 ? block.ColumnLength(0) : 0;
    for (const TLevelGrid::TColumn& column : block.Columns()) {
        for (const TCell value : column) {
            if (IsSingleInstanceTile(value) && std::find(stamp.Singles.begin(), stamp.Singles.end(),
                                                         value) == stamp.Singles.end()) {
                stamp.Singles.push_back(value);
            }
        }
    }
    return stamp;
}

TStampStroke StampStrokeOf(const TStampBlock& stamp) {
    TStampStroke stroke;
    stroke.Singles.resize(stamp.Singles.size());
    return stroke;
}

std::optional<TGridRect> StampArea(const TLevelGrid& level, const TStampBlock& stamp, TCellPos at,
                                   int columns, int rows) {
    // Edges are inclusive. A 5-column block at column 38 of a level 40 wide ends at min(42, 39,
    // last stored column), so at most its first two columns are written; at column 40 Right falls
    // below Left and nothing is covered.
    const TGridRect area{
        std::max(at.Column, 0), std::max(at.Row, 0),
        std::min({at.Column + stamp.Columns - 1, columns - 1, level.ColumnCount() - 1}),
        std::min({at.Row + stamp.Rows - 1, rows - 1, level.StoredHeight() - 1})};
    if (stamp.Columns <= 0 || stamp.Rows <= 0 || area.Right < area.Left || area.Bottom < area.Top) {
        return std::nullopt;
    }
    return area;
}

bool StampChangesCells(const TLevelGrid& level, const TStampBlock& stamp, TCellPos at, int columns,
                       int rows, const TStampStroke& stroke) {
    const std::optional<TGridRect> area = StampArea(level, stamp, at, columns, rows);
    if (!area) {
        return false;
    }
    const std::vector<std::optional<TCellPos>> landings = Landings(stamp, at, *area);
    for (std::size_t i = 0; i < landings.size(); ++i) {
        if (!landings[i]) {
            continue;
        }
        const TStampStroke::TSingle& single = stroke.Singles[i];
        // Before the sweep a copy may stand anywhere, so the whole level is searched. After it,
        // only the stroke's own last copy matters, and only if it still holds the tile and stands
        // elsewhere than the new landing.
        if (single.Swept ? single.Placed && *single.Placed != *landings[i] &&
                               level.Contains(single.Placed->Column, single.Placed->Row) &&
                               level[single.Placed->Column][single.Placed->Row] == stamp.Singles[i]
                         : HoldsCopyBesides(level, stamp.Singles[i], *landings[i])) {
            return true;
        }
    }
    for (int column = area->Left; column <= area->Right; ++column) {
        const TLevelGrid::TColumn& cells = level[column];
        for (int row = area->Top; row <= area->Bottom; ++row) {
            if (cells[static_cast<std::size_t>(row)] !=
                WrittenValue(stamp, landings, at, column, row)) {
                return true;
            }
        }
    }
    return false;
}

std::optional<TStamping> StampBlock(TLevelGrid& level, const TStampBlock& stamp, TCellPos at,
                                    int columns, int rows, TStampStroke& stroke) {
    const std::optional<TGridRect> area = StampArea(level, stamp, at, columns, rows);
    if (!area) {
        return std::nullopt;
    }
    TStamping stamping{*area, {}};
    const std::vector<std::optional<TCellPos>> landings = Landings(stamp, at, *area);
    std::vector<TCellPos> emptied;
    // Old copies go before the block is written; a sweep afterwards would empty the new copy as
    // well. A tile that the clipping cuts off is skipped, leaving both its copy and its stroke
    // entry as they were.
    for (std::size_t i = 0; i < landings.size(); ++i) {
        if (!landings[i]) {
            continue;
        }
        TStampStroke::TSingle& single = stroke.Singles[i];
        const TCell value = stamp.Singles[i];
        if (!single.Swept) {
            // Placing the tile nowhere empties every copy of it.
            TPlacement swept = PlaceTile(level, TGridRect{-1, -1, -1, -1}, value);
            emptied.insert(emptied.end(), swept.Emptied.begin(), swept.Emptied.end());
            single.Swept = true;
        } else if (single.Placed && level.Contains(single.Placed->Column, single.Placed->Row) &&
                   level[single.Placed->Column][single.Placed->Row] == value) {
            // Reached only while the cell still holds the tile: a stamp that cut the tile off may
            // have written other content over that cell, and this must stay.
            level[single.Placed->Column][single.Placed->Row] = EmptyCell;
            emptied.push_back(*single.Placed);
        }
        single.Placed = landings[i];
    }
    for (int column = area->Left; column <= area->Right; ++column) {
        TLevelGrid::TColumn& cells = level[column];
        for (int row = area->Top; row <= area->Bottom; ++row) {
            cells[static_cast<std::size_t>(row)] = WrittenValue(stamp, landings, at, column, row);
        }
    }
    // Copies were gathered tile by tile, so they are sorted to give one column-then-row order
    // across all tiles.
    std::sort(emptied.begin(), emptied.end(), [](const TCellPos& a, const TCellPos& b) {
        return a.Column != b.Column ? a.Column < b.Column : a.Row < b.Row;
    });
    for (const TCellPos& cell : emptied) {
        // Emptied cells inside the area are already covered by Written, whose cells were rewritten
        // after the emptying. Moving a wide block one column along therefore often reports no
        // separate cell.
        if (!area->Contains(cell.Column, cell.Row)) {
            stamping.Emptied.push_back({cell.Column, cell.Row, cell.Column, cell.Row});
        }
    }
    return stamping;
}

}  // namespace lodeforge
