#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "document/LevelGrid.h"
#include "document/LevelProperties.h"
#include "mapformat/CellBlocks.h"

namespace lodeforge {

// The map file's layout: four header lines in this order, then the map lines, one a row.
enum class THeaderLine : std::size_t { Title, Terrain, Background, Water };
inline constexpr std::size_t HeaderLineCount = 4;
// The line numbers messages and the map check's findings give, counted from 1: a header line's,
// and the first map line's.
constexpr int LineNumber(THeaderLine line) {
    return static_cast<int>(line) + 1;
}
inline constexpr int FirstMapLineNumber = static_cast<int>(HeaderLineCount) + 1;
// Header line `line` of a file's lines.
template <typename TLines>
constexpr const auto& HeaderLineOf(const TLines& lines, THeaderLine line) {
    return lines[static_cast<std::size_t>(line)];
}

// Why a map cannot be read or written.
enum class TMapFault {
    TooFewLines,      // fewer lines than the header and one map line
    LevelTooLarge,    // past the editor's limits (MaxStoredExtent, MaxStoredCells)
    HeaderLineBreak,  // a header line to write holds a line break or a NUL
};

// A map file that cannot be taken, or a level that cannot be written as one. The message names
// the file; the kind says which fault it is, for the map check's rules.
class TMapFileError : public std::runtime_error {
  public:
    TMapFileError(TMapFault kind, const std::string& message)
        : std::runtime_error(message), FKind(kind) {}
    TMapFault Kind() const { return FKind; }

  private:
    TMapFault FKind;
};

// Splits a map file's bytes into lines: CR LF, a lone CR and a lone LF each end a line, a last
// line without an end is a line, and reading stops at the first NUL byte. Only the first
// `maxLines` lines are split off; the rest are not looked at.
std::vector<std::string_view> SplitMapLines(std::string_view bytes,
                                            std::size_t maxLines = SIZE_MAX);

// The number of lines SplitMapLines finds, counted without keeping them: a file of empty lines
// would otherwise need 16 bytes a line for their views.
std::size_t CountMapLines(std::string_view bytes);

// The number on a header line: what follows its first space (the whole line when it has none),
// read as a whole number. No value when that text is not a number.
std::optional<std::int32_t> ReadHeaderNumber(std::string_view line);

// The water chooser position a fourth header line names ("water clear", "water murky" or
// "water dark", in any letter case), or no value for any other line.
std::optional<int> ReadWaterType(std::string_view line);

// The four header lines the writers put before the rows.
std::vector<std::string> MapHeaderLines(const TLevelProperties& properties);
// The properties but the title, made without copying it: for header lines 2 to 4 of a level
// whose title may be as large as the file.
TLevelProperties TitleLessHeader(const TLevelProperties& properties);

// The level's first `rows` rows as map characters, `width` of them each, row y written from
// text + y * pitch on; cells outside the stored extent (there are none while the level covers
// the fields) are written as spaces. The bytes between the rows are left as they are.
void WriteMapRows(const TLevelGrid& level, int rows, int width, char* text, std::size_t pitch);
// The same with squares of 16 x 16 cells turned around the given way (Plain: none).
void WriteMapRows(const TLevelGrid& level, int rows, int width, char* text, std::size_t pitch,
                  TCellBlockPath speedPath);

// The whole map file: the header lines and properties.Height rows of properties.Width cells,
// every line ended by CR LF. Throws TMapFileError for a size past the editor's limits and for a
// header line (the title) holding a CR, an LF or a NUL, which the reader would take apart.
std::string WriteMapFile(const TLevelGrid& level, const TLevelProperties& properties);

// The map file of every cell the level stores, those the width and height hide too: the
// properties' header, the level's own column and row counts.
std::string WriteStoredLevel(const TLevelGrid& level, TLevelProperties properties);

// A map file's map lines, their bytes held in one buffer. Each line is handed out as a view
// into it when asked for, so a copy or a move of the whole stays sound.
class TMapLines {
  public:
    TMapLines() = default;
    // The lines must lie in order in one stretch of memory, as SplitMapLines returns them: the
    // stretch from the first to the end of the last is taken over in one copy.
    explicit TMapLines(std::span<const std::string_view> lines);
    // The same lines, lying in `text`, which is taken over as it is instead of copied.
    TMapLines(std::string&& text, std::span<const std::string_view> lines);

    void Append(std::string_view line);

    std::size_t size() const { return FLines.size(); }
    bool empty() const { return FLines.empty(); }
    std::string_view operator[](std::size_t line) const {
        return std::string_view(FText).substr(FLines[line].Start, FLines[line].Length);
    }

    // Takes the buffer the lines lie in, leaving no lines: after ReadMapFileFrom, the file's
    // bytes whole, as they were read.
    std::string TakeBuffer() && {
        FLines.clear();
        return std::move(FText);
    }

  private:
    struct TLine {
        std::size_t Start;
        std::size_t Length;
    };
    std::string FText;
    std::vector<TLine> FLines;
};

// A map file read and checked, not yet applied to the editor.
struct TMapFile {
    std::string Title;
    std::optional<std::int32_t> TerrainNumber;     // no value: unreadable
    std::optional<std::int32_t> BackgroundNumber;  // no value: unreadable
    std::string WaterLine;
    TMapLines MapLines;
    int Width = 0;   // the length of the first map line
    int Height = 0;  // the number of map lines
};

// Reads and checks a whole map file. Throws TMapFileError, naming `fileName`, when the file
// has fewer than five lines or its level would pass the editor's limits (MaxStoredExtent
// columns or rows, MaxStoredCells cells, counting the growth to the fields' minimum).
TMapFile ReadMapFile(std::string_view bytes, const std::string& fileName);
// The same, the map lines kept in `bytes` itself, taken over, rather than in a copy of them.
TMapFile ReadMapFileFrom(std::string&& bytes, const std::string& fileName);

// Whether a level of `width` x `height` cells is within what the editor takes: MaxStoredExtent
// columns and rows, and MaxStoredCells cells once grown to the fields' minimum.
bool FitsEditorLimits(long long width, long long height);

// Throws TMapFileError when the properties' width and height are past those limits. The writers
// check first, so a number typed by mistake into a field (the fields pass any number while
// typing) cannot make them build gigabytes of text, nor a file the reader refuses.
void CheckWritableSize(const TLevelProperties& properties);

// The level a map file loads into: as many columns as its first map line is long and as many
// rows as it has map lines, grown to what the width and height fields will show, with every
// map character decoded into its cell.
TLevelGrid LoadedLevel(const TMapFile& map);

// Makes `level` the map's loaded level. When `level` already has the loaded level's shape its
// columns are refilled where they are, which allocates nothing and so cannot fail; otherwise
// the loaded level is built whole first and then takes its place, so that when memory runs out
// `level` is left as it was.
void LoadLevel(const TMapFile& map, TLevelGrid& level);

// Fills the level's cells from the map lines: line y fills row y; characters past the level's
// column count, and lines past its row count, are ignored.
void DecodeMapLines(const TMapLines& mapLines, TLevelGrid& level);
// The same with squares of 16 x 16 cells turned around the given way (Plain: none).
void DecodeMapLines(const TMapLines& mapLines, TLevelGrid& level, TCellBlockPath speedPath);

}  // namespace lodeforge
