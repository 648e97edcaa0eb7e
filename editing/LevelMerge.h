#pragma once

// A three-way merge of whole map files, by header line and by cell, as the editor reads them,
// that never loses anything silently: a side holding what the editor's reader does not keep is
// not merged at all, and every conflict keeps ours.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/GridRect.h"
#include "document/CellMerge.h"
#include "document/LevelGrid.h"
#include "document/LevelProperties.h"

namespace lodeforge {

// Something in a map file that the editor's reader does not keep, so that a level merged from
// it and saved would lose it: a NUL and what follows it, a header number or water line naming
// nothing the editor knows, a character standing for no tile, characters past the width or
// height the level is saved at.
struct TUnkeptContent {
    int Line = 0;    // 1-based line of the file
    int Column = 0;  // 1-based; 0 for the whole line
    std::string Message;
    long long More = 0;  // further places of the same kind in the file
};

// What `bytes` holds that the editor's reader does not keep, at most one entry per kind, in
// the order of the file. Empty for a file the editor reads and saves whole.
std::vector<TUnkeptContent> UnkeptContent(std::string_view bytes);

// A header line (an index into HeaderNames) the merge could not decide.
struct THeaderConflict {
    std::size_t Line = 0;
    std::optional<std::string> Base;  // no value: no base level, or left undecided by a merge
                                      // of the merge bases
    std::string Ours;
    std::string Theirs;
    std::string Why;  // more than a differing change, e.g. ours' cells past theirs' width
};

// A rectangle of conflicting cells that all hold the same base, ours and theirs.
struct TConflictBlock {
    TGridRect Cells;
    TCell Base = EmptyCell;
    TCell Ours = EmptyCell;
    TCell Theirs = EmptyCell;
    bool SingleInstance = false;
    bool Outside = false;
    bool BaseUndecided = false;  // the merge of the merge bases left these cells undecided

    long long CellCount() const {
        return static_cast<long long>(Cells.Width()) * static_cast<long long>(Cells.Height());
    }
    friend bool operator==(const TConflictBlock&, const TConflictBlock&) = default;
};

// The side whose content the editor would not keep: which one, and what.
struct TUnkeptSide {
    std::string Side;  // "base", "ours" or "theirs"
    std::vector<TUnkeptContent> Content;
};

struct TLevelMerge {
    // Not empty: nothing was merged, Bytes is ours as it stands, byte for byte.
    std::vector<TUnkeptSide> Unkept;
    std::vector<THeaderConflict> HeaderConflicts;
    std::vector<TConflictBlock> CellConflicts;  // by their top row, then their left column
    long long ConflictCells = 0;
    // The merged map file as the editor's Save writes it, ours at each conflict.
    std::string Bytes;
    // The merged level as the editor reads Bytes (when there was a merge).
    TLevelGrid Level;
    TLevelProperties Properties;
    // The sides' header lines as the editor reads them, for taking one side at a conflict.
    TLevelProperties OursProperties;
    TLevelProperties TheirsProperties;

    bool Clean() const { return Unkept.empty() && HeaderConflicts.empty() && ConflictCells == 0; }
    // Header lines and cells in conflict, the whole level as one when it was not merged.
    long long ConflictCount() const {
        return Unkept.empty() ? static_cast<long long>(HeaderConflicts.size()) + ConflictCells : 1;
    }
};

// Merges the changes ours and theirs made to base. An empty base is no level (git's base for a
// level added on both sides): every header line and cell is then an addition on both sides. A
// base carrying the record MergeBaseBytes writes takes its undecided header lines and cells as
// conflicts unless both sides agree. Throws TMapFileError, naming the side by `names`, for a
// side the editor refuses.
struct TMergeNames {
    std::string Base = "base";
    std::string Ours = "ours";
    std::string Theirs = "theirs";
};
TLevelMerge MergeLevels(std::string_view base, std::string_view ours, std::string_view theirs,
                        const TMergeNames& names = {});

// What a merge of merge bases (git's recursive merge, for a criss-cross history) hands on as
// the base of the outer merge: the merged map, then after a NUL, which the editor's reader stops
// at, the header lines and cells it left undecided, so that the outer merge conflicts there
// again unless both sides agree, instead of taking ours' earlier choice as the base.
std::string MergeBaseBytes(const TLevelMerge& merge);

// Conflicting cells grouped into rectangles: a row's run of neighbouring cells with the same
// conflict, and the runs of the rows below over the same columns with the same conflict.
std::vector<TConflictBlock> ConflictBlocks(const std::vector<TCellConflict>& conflicts);

}  // namespace lodeforge
