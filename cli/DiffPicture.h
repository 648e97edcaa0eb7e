#pragma once

#include <cstdint>
#include <vector>

#include "RenderLevel.h"
#include "document/CellMerge.h"

namespace lodeforge {

// A stretch of cells: `Columns` x `Rows` from `Left`, `Top`.
struct TCellArea {
    int Left = 0;
    int Top = 0;
    int Columns = 0;
    int Rows = 0;
};

// The area a review picture shows: the whole extent of both levels, or with `crop` only the
// changed cells' bounding rectangle and `margin` cells around it, within that extent.
TCellArea ReviewArea(const TShownCells& before, const TShownCells& after,
                     const TCellChanges& changes, bool crop, int margin);

// The level after a change as render draws it, with every changed cell outlined and a tile that
// was removed (the cell is empty now) drawn faded where it was, so a review sees the change.
// Draws rows on demand from any thread, as TLevelPicture does.
class TDiffPicture {
  public:
    TDiffPicture(const TShownCells& before, int beforeTerrain, const TShownCells& after,
                 int afterTerrain, const TCellArea& area, TCellScale scale);

    std::int64_t Width() const { return FAfter.Width(); }
    std::int64_t Height() const { return FAfter.Height(); }

    void DrawRows(int first, int count, std::uint8_t* rows, std::size_t stride) const;

  private:
    TCellArea FArea;
    TCellScale FScale;
    TLevelPicture FBefore;
    TLevelPicture FAfter;
    // Per cell of the area, row by row: 0 unchanged, 1 changed, 2 changed and emptied.
    std::vector<std::uint8_t> FChange;
};

}  // namespace lodeforge
