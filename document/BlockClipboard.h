#pragma once

#include <optional>

#include "common/GridRect.h"
#include "document/LevelGrid.h"

namespace lodeforge {

// The cells of the selection as a block of its own shape, indexed from its top-left cell.
TLevelGrid CopyBlock(const TLevelGrid& level, const TGridRect& selection);

// Writes the block into the level with its top-left cell at (left, top), cut off at the stored
// extent (not the visible width and height: hidden cells receive it too). Empty block cells
// overwrite, and no single-instance rule applies. Returns the rectangle of the cells written,
// which becomes the selection; nothing when not a single cell could be written. The caller takes
// the undo snapshot first. A column of the level that already holds the block's cells is left
// as it is; `changed`, when given, receives the part of each column written, the only cells
// that may have changed.
std::optional<TGridRect> PasteBlock(TLevelGrid& level, const TLevelGrid& block, int left, int top,
                                    std::vector<TGridRect>* changed = nullptr);

}  // namespace lodeforge
