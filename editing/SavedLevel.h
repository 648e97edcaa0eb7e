#pragma once

#include <string>
#include <vector>

#include "document/LevelGrid.h"
#include "document/LevelProperties.h"

namespace lodeforge {

// What Save would have written at one moment (right after a Save, an Open or a New Level), kept
// so that the level can be told apart from it: the level differs exactly when the bytes Save
// would write now are not those bytes. The bytes are not kept as such: a map file is its four
// header lines and the map characters of the width x height cells, so equal headers, sizes and
// characters are equal bytes. The cells are kept as they were, which lets a column that was
// not touched be passed over with one comparison of memory.
class TSavedLevel {
  public:
    // Nothing saved yet: every level differs.
    TSavedLevel() = default;

    // Takes what Save would write for `level` with `properties` as the saved state.
    void Take(const TLevelGrid& level, const TLevelProperties& properties);
    // Nothing is saved any more: every level differs until the next Take.
    void Forget();

    // Whether Save would now write other bytes than at the last Take.
    bool Differs(const TLevelGrid& level, const TLevelProperties& properties) const;

  private:
    bool FTaken = false;
    std::vector<std::string> FHeader;
    int FWidth = 0;
    int FHeight = 0;
    std::vector<TCell> FCells;  // FWidth columns of FHeight cells, column after column
    // The cell where the last look found a difference: while the user goes on editing, the
    // level most often still differs there, which answers without a look at the rest.
    mutable int FLastColumn = -1;
    mutable int FLastRow = -1;
};

}  // namespace lodeforge
