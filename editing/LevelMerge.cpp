/*
 * Merges two edited levels against a base, the header line by line and the map cell by cell, and
 * records what stays undecided so that the result can itself serve as a base. MergeLevels reads
 * the three levels with ReadSide and returns ours' bytes untouched when UnkeptContent finds
 * anything in ours or theirs that the editor would lose. Otherwise it starts from ours' header and
 * settles the width and height first, because the cells are merged at that size. Cell conflicts
 * leave as rectangles made by ConflictBlocks. MergeBaseBytes writes the open conflicts behind a
 * NUL, and ReadUndecided reads them back when those bytes come in as a base.
 */
#include "editing/LevelMerge.h"

#include <algorithm>
#include <cstring>

#include "common/IntegerText.h"
#include "editing/LevelDocument.h"
#include "editing/LevelHeader.h"
#include "mapformat/MapFile.h"
#include "mapformat/TileCodes.h"

namespace lodeforge {

namespace {

// Counts from 1, like the line numbers in messages: map row 0 is lines[FirstMapLine - 1].
constexpr int FirstMapLine = FirstMapLineNumber;

// What follows the NUL in a merge base's bytes: a line naming it, then one line for each
// undecided header line ("header 1") or rectangle of cells ("cells 2 3 5 3"), or "all".
constexpr std::string_view MergeBaseMark = "lodeforge-map merge base\n";

// Makes text from a file printable in a message: at most 40 bytes are shown, and a longer text
// ends in dots after the closing quote. Quotes, backslashes and bytes outside printable ASCII
// become hex escapes, so a tab shows as \x09 and a quote as \x22.
std::string Quoted(std::string_view text) {
    std::string quoted = "\"";
    for (const char c : text.substr(0, 40)) {
        // Char may be signed; without the cast a byte such as 0xE9 could be negative and would
        // index Hex out of range.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte > 0x7E || c == '"' || c == '\\') {
            static constexpr char Hex[] = "0123456789ABCDEF";
            quoted += "\\x";
            quoted += Hex[byte >> 4];
            quoted += Hex[byte & 0xF];
        } else {
            quoted += c;
        }
    }
    return quoted + (text.size() > 40 ? "\"..." : "\"");
}

// The places of one kind in a file: the first is told, the others counted.
class TUnkeptList {
  public:
    // message is a callable, run only for the first place of a kind, so a file with thousands of
    // bad cells builds one text for each kind. Later places only raise More: three bad cells give
    // one entry with More at 2. The caller must therefore add the places of a kind in file order
    // for the first one to be the one told.
    void Add(int kind, int line, int column, const auto& message) {
        for (TUnkeptContent& entry : FEntries) {
            // FKinds and FEntries grow together, so an entry's offset in FEntries is also the
            // index of its kind.
            if (FKinds[&entry - FEntries.data()] == kind) {
                ++entry.More;
                return;
            }
        }
        FKinds.push_back(kind);
        FEntries.push_back({line, column, message(), 0});
    }
    // Sorts by place in the file, since the kinds are not found in that order: the NUL is added
    // first although it stands after all the text that is read. The entries are moved out, so this
    // is called once, on a list given up with std::move.
    std::vector<TUnkeptContent> Result() && {
        std::stable_sort(FEntries.begin(), FEntries.end(),
                         [](const TUnkeptContent& a, const TUnkeptContent& b) {
                             return a.Line != b.Line ? a.Line < b.Line : a.Column < b.Column;
                         });
        return std::move(FEntries);
    }

  private:
    std::vector<int> FKinds;
    std::vector<TUnkeptContent> FEntries;
};

// A level that takes part in the merge as the editor reads it: no level for an empty base.
struct TReadSide {
    // Empty only for a base without bytes; Cells and Header test it to answer with a 0 by 0 level
    // and no header text.
    std::optional<TMapFile> Map;
    TLevelGrid Level;
    TLevelProperties Properties;

    TShownCells Cells() const {
        return Map ? TShownCells{Level, Properties.Width, Properties.Height}
                   : TShownCells{Level, 0, 0};
    }
    std::optional<std::string> Header(std::size_t line) const {
        return Map ? std::optional(HeaderText(Properties, line)) : std::nullopt;
    }
};

// emptyIsNoLevel is set for the base alone: empty bytes for ours or theirs still go through
// ReadMapFile like any other file.
TReadSide ReadSide(std::string_view bytes, const std::string& name, bool emptyIsNoLevel) {
    TReadSide side;
    if (emptyIsNoLevel && bytes.empty()) {
        // Set to zero outright, so that the sizes agree with the missing map whatever the defaults
        // of TLevelProperties are.
        side.Properties.Width = 0;
        side.Properties.Height = 0;
        return side;
    }
    side.Map = ReadMapFile(bytes, name);
    side.Properties = LoadedProperties(*side.Map, TLevelProperties{});
    side.Level = LoadedLevel(*side.Map);
    // The title is kept once, in the properties: it may be as large as the file.
    side.Map->Title = std::string();
    return side;
}

// Whether the titles conflict, as MergeValue (or, with no base, their differing) decides it,
// told without copying them.
bool TitlesConflict(const TReadSide& base, const TReadSide& ours, const TReadSide& theirs,
                    bool baseUndecided) {
    const std::string& o = ours.Properties.Title;
    const std::string& t = theirs.Properties.Title;
    if (o == t) {
        return false;
    }
    if (baseUndecided || !base.Map) {
        return true;
    }
    const std::string& b = base.Properties.Title;
    return t != b && o != b;
}

// What a merge of merge bases left undecided, read from the record after its NUL.
struct TUndecided {
    // Set by the line "all": every header line and every cell counts as undecided.
    bool All = false;
    std::vector<bool> Header = std::vector<bool>(HeaderNames.size(), false);
    // Rectangles with all four sides inclusive: "cells 2 3 5 3" is columns 2 to 5 of row 3, four
    // cells.
    std::vector<TGridRect> Cells;
};

// Takes the next number off the front of text, so repeated calls on one line read its numbers in
// turn. Without a digit after the spaces, as with a minus sign or at the line's end, it gives
// nullopt.
std::optional<int> RecordNumber(std::string_view& text) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    std::size_t length = 0;
    int value = 0;
    // Eight digits at most keep the value at 99,999,999 or less, which an int holds without
    // overflow.
    while (length < text.size() && text[length] >= '0' && text[length] <= '9' && length < 8) {
        value = value * 10 + (text[length] - '0');
        ++length;
    }
    if (length == 0) {
        return std::nullopt;
    }
    text.remove_prefix(length);
    return value;
}

// Gives an empty result for a base without the mark, which is then merged as a plain level. Lines
// it does not know, header indexes out of range and rectangles with swapped sides are skipped, not
// refused.
TUndecided ReadUndecided(std::string_view bytes) {
    TUndecided undecided;
    // The NUL is added here because MergeBaseMark does not hold one.
    const std::string mark = std::string(1, '\0') + std::string(MergeBaseMark);
    // The last mark counts: MergeBaseBytes appends its record at the end, and the bytes before it
    // may be ours' untouched file with a mark of its own.
    const std::size_t at = bytes.rfind(mark);
    if (at == std::string_view::npos) {
        return undecided;
    }
    std::string_view record = bytes.substr(at + mark.size());
    while (!record.empty()) {
        const std::size_t end = record.find('\n');
        std::string_view line = record.substr(0, end);
        record.remove_prefix(end == std::string_view::npos ? record.size() : end + 1);
        if (line == "all") {
            undecided.All = true;
        } else if (line.starts_with("header ")) {
            line.remove_prefix(7);
            if (const std::optional<int> index = RecordNumber(line);
                index && static_cast<std::size_t>(*index) < HeaderNames.size()) {
                undecided.Header[static_cast<std::size_t>(*index)] = true;
            }
        } else if (line.starts_with("cells ")) {
            line.remove_prefix(6);
            const std::optional<int> left = RecordNumber(line);
            const std::optional<int> top = RecordNumber(line);
            const std::optional<int> right = RecordNumber(line);
            const std::optional<int> bottom = RecordNumber(line);
            if (left && top && right && bottom && *left <= *right && *top <= *bottom) {
                undecided.Cells.push_back({*left, *top, *right, *bottom});
            }
        }
    }
    // Only the header lines are filled in here; for the cells MergeLevels starts its mask from
    // All.
    if (undecided.All) {
        undecided.Header.assign(HeaderNames.size(), true);
    }
    return undecided;
}

}  // namespace

// Finds what would be lost if the editor loaded these bytes and saved them again, with one entry
// for each kind of loss. An empty result is what lets MergeLevels go on to merge.
std::vector<TUnkeptContent> UnkeptContent(std::string_view bytes) {
    TUnkeptList unkept;
    // The kinds by which TUnkeptList groups places; their order does not affect the result, which
    // is sorted by line and column.
    enum TKind { Nul, Terrain, Background, Water, NoTile, PastWidth, PastHeight };
    const void* nul = std::memchr(bytes.data(), '\0', bytes.size());
    const std::string_view read =
        nul == nullptr ? bytes : bytes.substr(0, static_cast<const char*>(nul) - bytes.data());
    if (nul != nullptr) {
        const std::size_t lines = CountMapLines(read);
        // When the NUL follows a line end or opens the file, it stands on a line that
        // CountMapLines has not counted, hence the added 1 below.
        const bool lineStart = read.empty() || read.back() == '\r' || read.back() == '\n';
        const std::size_t lastEnd = read.find_last_of("\r\n");
        // Characters between the last line end and the NUL. For "ab", a newline, "cd" and a NUL,
        // read has 5 bytes and its last line end is at 2, so the column is 5 - 2 - 1 = 2, told as
        // 3.
        const std::size_t column = lineStart                           ? 0
                                   : lastEnd == std::string_view::npos ? read.size()
                                                                       : read.size() - lastEnd - 1;
        // The bytes after the NUL, not counting the NUL itself.
        const std::size_t rest = bytes.size() - read.size() - 1;
        unkept.Add(Nul, static_cast<int>(lines) + (lineStart ? 1 : 0), static_cast<int>(column) + 1,
                   [&] {
                       return "a NUL byte: the editor reads nothing from here on (" +
                              GroupedDigits(static_cast<long long>(rest)) +
                              (rest == 1 ? " more byte)" : " more bytes)");
                   });
    }
    const std::vector<std::string_view> lines = SplitMapLines(read);
    // With no map line there are no rows to check, and the header lines read below might not
    // exist; only a NUL can have been found by now.
    if (lines.size() < FirstMapLine) {
        return std::move(unkept).Result();
    }
    // Checks a numeric header line that the editor would replace on saving. The entry gets column
    // 0, meaning the whole line, while characters count from 1.
    const auto number = [&](int line, TKind kind, std::string_view what, int count) {
        const std::string_view text = lines[static_cast<std::size_t>(line - 1)];
        const std::optional<std::int32_t> value = ReadHeaderNumber(text);
        if (!value) {
            unkept.Add(kind, line, 0, [&] {
                return Quoted(text) + ": the " + std::string(what) +
                       " number is unreadable, and the editor would save its own";
            });
        } else if (*value != 0 && ChooserPosition(*value, count) < 0) {
            // A value of 0 does not get here: the editor would save 0 for an unknown number
            // anyway, so nothing changes.
            unkept.Add(kind, line, 0, [&] {
                return Quoted(text) + " names no " + std::string(what) +
                       " the editor knows, and it would save " + std::string(what) + " 0";
            });
        }
    };
    number(LineNumber(THeaderLine::Terrain), Terrain, "terrain", TerrainTypeCount);
    number(LineNumber(THeaderLine::Background), Background, "background", BackgroundTypeCount);
    const std::string_view water = HeaderLineOf(lines, THeaderLine::Water);
    if (!ReadWaterType(water)) {
        unkept.Add(Water, LineNumber(THeaderLine::Water), 0, [&] {
            return Quoted(water) +
                   " names no water type the editor knows, and it would save \"water clear\"";
        });
    }
    // The width comes from the first map line alone, the height from the number of map lines. Both
    // are capped at MaxLevelSide + 1 before the cast, so a huge file cannot overflow the int, yet
    // a side that is too long still differs from the largest allowed one.
    const std::size_t width = static_cast<std::size_t>(FieldValue(
        static_cast<int>(std::min<std::size_t>(lines[FirstMapLine - 1].size(), MaxLevelSide + 1))));
    const std::size_t height = static_cast<std::size_t>(FieldValue(static_cast<int>(
        std::min<std::size_t>(lines.size() - (FirstMapLine - 1), MaxLevelSide + 1))));
    for (std::size_t row = 0; row + FirstMapLine - 1 < lines.size(); ++row) {
        const std::string_view text = lines[row + FirstMapLine - 1];
        const int line = static_cast<int>(row) + FirstMapLine;
        for (std::size_t column = 0; column < text.size(); ++column) {
            const char c = text[column];
            // A space is an empty cell, so losing one past the width or height loses nothing.
            if (c == ' ') {
                continue;
            }
            // Height is tested before width, so a character past both is told once, as past the
            // height.
            if (row >= height) {
                unkept.Add(PastHeight, line, static_cast<int>(column) + 1, [&] {
                    return "a tile character past the level's height of " + std::to_string(height) +
                           " rows, which the editor does not save";
                });
            } else if (column >= width) {
                unkept.Add(PastWidth, line, static_cast<int>(column) + 1, [&] {
                    return "a character past the level's width of " + std::to_string(width) +
                           " columns, which the editor does not read";
                });
            } else if (IsEmptyCell(PositionOfMapChar(c))) {
                unkept.Add(NoTile, line, static_cast<int>(column) + 1, [&] {
                    return Quoted(std::string_view(&c, 1)) +
                           " stands for no tile, and the editor would save an empty cell";
                });
            }
        }
    }
    return std::move(unkept).Result();
}

// Joins conflict cells into rectangles whose cells agree in base, ours, theirs and flags.
// Conflicts must come ordered by row, then column. Each row is cut into runs, and a run extends a
// block of the row above only if it covers exactly the same columns. Equal conflicts at columns 2
// and 3 of rows 3 and 4 give one block; if row 4 had only column 2, it would start a second one.
std::vector<TConflictBlock> ConflictBlocks(const std::vector<TCellConflict>& conflicts) {
    std::vector<TConflictBlock> blocks;
    // The runs of the row above, each with the block it extends.
    struct TRun {
        TConflictBlock Block;
        // The position in blocks, not a pointer, because blocks may reallocate as it grows.
        std::size_t Index;
    };
    const auto same = [](const TConflictBlock& a, const TConflictBlock& b) {
        return a.Base == b.Base && a.Ours == b.Ours && a.Theirs == b.Theirs &&
               a.SingleInstance == b.SingleInstance && a.Outside == b.Outside &&
               a.BaseUndecided == b.BaseUndecided;
    };
    std::vector<TRun> above;
    std::vector<TRun> here;
    int currentRow = -1;
    std::size_t next = 0;
    for (std::size_t i = 0; i < conflicts.size();) {
        const TCellConflict& first = conflicts[i];
        if (first.Row != currentRow) {
            if (currentRow >= 0) {
                // Only the directly preceding row can be extended; after a gap in the rows each
                // run starts a new block.
                above = first.Row == currentRow + 1 ? std::move(here) : std::vector<TRun>{};
            }
            here.clear();
            currentRow = first.Row;
            next = 0;
        }
        // BaseUndecided stays false while the blocks are built; MergeLevels sets it afterwards,
        // when it has a mask.
        TConflictBlock run{{first.Column, first.Row, first.Column, first.Row},
                           first.Base,
                           first.Ours,
                           first.Theirs,
                           first.SingleInstance,
                           first.Outside,
                           false};
        std::size_t j = i + 1;
        while (j < conflicts.size() && conflicts[j].Row == first.Row &&
               conflicts[j].Column == run.Cells.Right + 1 &&
               same(run, {{},
                          conflicts[j].Base,
                          conflicts[j].Ours,
                          conflicts[j].Theirs,
                          conflicts[j].SingleInstance,
                          conflicts[j].Outside,
                          false})) {
            ++run.Cells.Right;
            ++j;
        }
        i = j;
        // Runs in both rows go from left to right, so a run passed over here cannot match a later
        // run either, and next never has to go back.
        while (next < above.size() && above[next].Block.Cells.Left < run.Cells.Left) {
            ++next;
        }
        if (next < above.size() && above[next].Block.Cells.Left == run.Cells.Left &&
            above[next].Block.Cells.Right == run.Cells.Right && same(above[next].Block, run)) {
            blocks[above[next].Index].Cells.Bottom = run.Cells.Top;
            // The grown block is handed on to the next row, so that a third equal row extends the
            // same block.
            here.push_back({run, above[next].Index});
            ++next;
            continue;
        }
        blocks.push_back(run);
        here.push_back({run, blocks.size() - 1});
    }
    return blocks;
}

// Where a header line conflicts, the merged level holds ours' value, because merged starts as a
// copy of ours' properties. The steps depend on each other: header lines, then the final width and
// height, then the undecided mask and the cells at that size.
TLevelMerge MergeLevels(std::string_view baseBytes, std::string_view oursBytes,
                        std::string_view theirsBytes, const TMergeNames& names) {
    TLevelMerge merge;
    // The sides are read first: one the editor refuses ends the merge before anything else.
    const TReadSide base = ReadSide(baseBytes, names.Base, true);
    TReadSide ours = ReadSide(oursBytes, names.Ours, false);
    TReadSide theirs = ReadSide(theirsBytes, names.Theirs, false);
    for (const auto& [side, bytes] :
         {std::pair{"ours", oursBytes}, std::pair{"theirs", theirsBytes}}) {
        if (std::vector<TUnkeptContent> content = UnkeptContent(bytes); !content.empty()) {
            merge.Unkept.push_back({side, std::move(content)});
        }
    }
    // No merge is tried here: the result carries ours' bytes as they came and no conflict lists,
    // and MergeBaseBytes writes "all" for it.
    if (!merge.Unkept.empty()) {
        merge.Bytes = std::string(oursBytes);
        merge.OursProperties = std::move(ours.Properties);
        merge.TheirsProperties = std::move(theirs.Properties);
        return merge;
    }
    const TUndecided undecided = ReadUndecided(baseBytes);

    // Header lines.
    TLevelProperties merged = ours.Properties;
    for (std::size_t line = 0; line < HeaderNames.size(); ++line) {
        if (line == 0 && !TitlesConflict(base, ours, theirs, undecided.Header[0])) {
            // Compared where they are: a title may be as large as the file.
            // Theirs changed it and ours kept the base's (MergeValue's choice of theirs).
            if (base.Map && !undecided.Header[0] &&
                ours.Properties.Title != theirs.Properties.Title &&
                ours.Properties.Title == base.Properties.Title) {
                CopyHeaderLine(theirs.Properties, merged, line);
            }
            continue;
        }
        // An undecided header line counts as having no base, so only agreement decides it. If ours
        // and theirs both have the same water, that is taken; if they differ it is a conflict,
        // even when one equals the value written in the base.
        const std::optional<std::string> b =
            undecided.Header[line] ? std::nullopt : base.Header(line);
        const std::string o = *ours.Header(line);
        const std::string t = *theirs.Header(line);
        const std::optional<std::string> value =
            b ? MergeValue(*b, o, t) : (o == t ? std::optional(o) : std::nullopt);
        if (!value) {
            merge.HeaderConflicts.push_back({line, b, o, t, {}});
        } else if (*value != o) {
            // value is only text, so the property itself is copied from theirs; when the value is
            // ours' nothing needs doing.
            CopyHeaderLine(theirs.Properties, merged, line);
        }
    }

    // Ours' changes past the merged width or height (theirs made the level smaller) would be
    // lost: the width or height keeps ours', and the cells theirs cut off keep ours'.
    const TShownCells baseCells = base.Cells();
    const TShownCells oursCells = ours.Cells();
    const TShownCells theirsCells = theirs.Cells();
    long long pastWidth = 0;
    long long pastHeight = 0;
    for (int column = 0; column < ours.Properties.Width; ++column) {
        // A column inside the merged width starts at the merged height, one past it at row 0, so
        // each of ours' cells outside the merged size is visited once. With ours 10 by 8 and
        // merged 7 by 8, columns 0 to 6 add nothing and columns 7 to 9 are read in full.
        for (int row = column < merged.Width ? merged.Height : 0; row < ours.Properties.Height;
             ++row) {
            const TCell o = oursCells.At(column, row);
            // Cells ours left empty or as the base has them are not ours' changes, and cutting
            // them off is theirs' choice to make.
            if (IsEmptyCell(o) || o == baseCells.At(column, row)) {
                continue;
            }
            ++(column >= merged.Width ? pastWidth : pastHeight);
        }
    }
    // Turns a width or height that the header merge took from theirs into a conflict with a
    // reason, and puts ours' value back into merged. theirsValue is passed by value, so the
    // message keeps theirs' number although merged changes afterwards.
    const auto keepOurs = [&](std::size_t line, long long cells, int theirsValue) {
        const std::string why = "ours changed " + GroupedDigits(cells) +
                                (cells == 1 ? " cell" : " cells") + " past theirs' " +
                                std::string(HeaderNames[line]) + " of " +
                                std::to_string(theirsValue);
        for (THeaderConflict& conflict : merge.HeaderConflicts) {
            if (conflict.Line == line) {
                conflict.Why = why;
                return;
            }
        }
        merge.HeaderConflicts.push_back(
            {line, base.Header(line), *ours.Header(line), *theirs.Header(line), why});
        // The new entry goes in at the end; a width added after a conflicting height would stand
        // out of header order without the sort.
        std::sort(
            merge.HeaderConflicts.begin(), merge.HeaderConflicts.end(),
            [](const THeaderConflict& a, const THeaderConflict& b) { return a.Line < b.Line; });
        CopyHeaderLine(ours.Properties, merged, line);
    };
    if (pastWidth > 0) {
        keepOurs(4, pastWidth, merged.Width);
    }
    if (pastHeight > 0) {
        keepOurs(5, pastHeight, merged.Height);
    }

    // Cells: a merge of merge bases may have left some undecided.
    TLevelGrid undecidedBase;
    // One flag for each cell of the merged level, row after row; it stays empty when the base left
    // no cells undecided, and MergeCells then gets a null pointer.
    std::vector<bool> undecidedMask;
    if (undecided.All || !undecided.Cells.empty()) {
        const auto index = [&](int column, int row) {
            return static_cast<std::size_t>(row) * static_cast<std::size_t>(merged.Width) +
                   static_cast<std::size_t>(column);
        };
        // Sized by merged only now, because keepOurs may have changed its width or height.
        undecidedMask.assign(
            static_cast<std::size_t>(merged.Width) * static_cast<std::size_t>(merged.Height),
            undecided.All);
        for (const TGridRect& rect : undecided.Cells) {
            // The rectangles come from a record in the base and may reach past the merged size;
            // clipping keeps the index inside the mask.
            for (int row = std::max(rect.Top, 0); row <= std::min(rect.Bottom, merged.Height - 1);
                 ++row) {
                for (int column = std::max(rect.Left, 0);
                     column <= std::min(rect.Right, merged.Width - 1); ++column) {
                    undecidedMask[index(column, row)] = true;
                }
            }
        }
    }
    TCellMerge cells = MergeCells(baseCells, oursCells, theirsCells, merged.Width, merged.Height,
                                  undecidedMask.empty() ? nullptr : &undecidedMask);
    // The strip theirs cut off, kept at ours' width or height: ours' cells as they are.
    if (pastWidth > 0 || pastHeight > 0) {
        // Measured by theirs' size, since merged already has ours' again. Only the side that was
        // kept counts: if just the width was kept, rows past theirs' height are not part of the
        // strip.
        const auto cut = [&](int column, int row) {
            return (pastWidth > 0 && column >= theirs.Properties.Width) ||
                   (pastHeight > 0 && row >= theirs.Properties.Height);
        };
        for (int column = 0; column < merged.Width; ++column) {
            for (int row = 0; row < merged.Height; ++row) {
                if (cut(column, row)) {
                    // The level is indexed column first, unlike the mask.
                    cells.Level[column][static_cast<std::size_t>(row)] = oursCells.At(column, row);
                }
            }
        }
        // The strip holds ours' cells, and the width or height conflict already stands for it, so
        // its cell conflicts are dropped; those marked Outside stay. This must come before the
        // conflicts are counted and joined into blocks.
        std::erase_if(cells.Conflicts, [&](const TCellConflict& conflict) {
            return !conflict.Outside && cut(conflict.Column, conflict.Row);
        });
    }
    // Counts cells, not rectangles: a block of 4 by 2 adds 8.
    merge.ConflictCells = static_cast<long long>(cells.Conflicts.size());
    merge.CellConflicts = ConflictBlocks(cells.Conflicts);
    if (!undecidedMask.empty()) {
        for (TConflictBlock& block : merge.CellConflicts) {
            // The tests of Right and Bottom come first, so that a block reaching past the merged
            // size is not looked up in the mask.
            block.BaseUndecided = !block.Outside && !block.SingleInstance &&
                                  block.Cells.Right < merged.Width &&
                                  block.Cells.Bottom < merged.Height &&
                                  undecidedMask[static_cast<std::size_t>(block.Cells.Top) *
                                                    static_cast<std::size_t>(merged.Width) +
                                                static_cast<std::size_t>(block.Cells.Left)];
        }
    }
    // The cells' conflicts are in the rectangles now; the map is written without them.
    cells.Conflicts = std::vector<TCellConflict>();
    // Written before the level and the properties are moved into the result, which would leave
    // nothing to write.
    merge.Bytes = WriteMapFile(cells.Level, merged);
    merge.Level = std::move(cells.Level);
    merge.Properties = std::move(merged);
    // Moved, not copied: a title may be as large as the file.
    merge.OursProperties = std::move(ours.Properties);
    merge.TheirsProperties = std::move(theirs.Properties);
    return merge;
}

// Gives the merged map followed by a record of its open conflicts. The editor reads nothing past a
// NUL, so the record does not change the level. A conflict in the terrain line and one in columns
// 2 to 5 of row 3 add "header 1" and "cells 2 3 5 3".
std::string MergeBaseBytes(const TLevelMerge& merge) {
    std::string record = merge.Bytes;
    record += '\0';
    record += MergeBaseMark;
    // The levels were not merged, so there are no conflicts to list and nothing in these bytes may
    // count as decided.
    if (!merge.Unkept.empty()) {
        return record + "all\n";
    }
    for (const THeaderConflict& conflict : merge.HeaderConflicts) {
        record += "header " + std::to_string(conflict.Line) + "\n";
    }
    for (const TConflictBlock& block : merge.CellConflicts) {
        // A block marked Outside gets no line in the record.
        if (block.Outside) {
            continue;
        }
        // The order left, top, right, bottom must match the order in which ReadUndecided takes the
        // numbers.
        record += "cells " + std::to_string(block.Cells.Left) + " " +
                  std::to_string(block.Cells.Top) + " " + std::to_string(block.Cells.Right) + " " +
                  std::to_string(block.Cells.Bottom) + "\n";
    }
    return record;
}

}  // namespace lodeforge
