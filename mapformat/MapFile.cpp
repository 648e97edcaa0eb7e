#include "mapformat/MapFile.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "common/IntegerText.h"
#include "mapformat/CellBlocks.h"
#include "mapformat/LineEnds.h"
#include "mapformat/TileCodes.h"

namespace lodeforge {

namespace {

std::string LowerAscii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

std::string LimitsText() {
    return "the editor takes at most " + std::to_string(MaxStoredExtent) + " columns, " +
           std::to_string(MaxStoredExtent) + " rows and " + std::to_string(MaxStoredCells) +
           " cells";
}

// The line with its line breaks and NULs spelled out, for a message.
std::string VisibleText(std::string_view line) {
    std::string text;
    for (const char c : line) {
        text += c == '\r'   ? std::string("\\r")
                : c == '\n' ? std::string("\\n")
                : c == '\0' ? std::string("\\0")
                            : std::string(1, c);
    }
    return text;
}

}  // namespace

bool FitsEditorLimits(long long width, long long height) {
    // The level grows to at least the fields' minimum once the fields are set.
    return width <= MaxStoredExtent && height <= MaxStoredExtent &&
           std::max<long long>(width, MinLevelSide) * std::max<long long>(height, MinLevelSide) <=
               MaxStoredCells;
}

void CheckWritableSize(const TLevelProperties& properties) {
    if (!FitsEditorLimits(properties.Width, properties.Height)) {
        throw TMapFileError(TMapFault::LevelTooLarge,
                            "The level of " + std::to_string(properties.Width) + " by " +
                                std::to_string(properties.Height) +
                                " cells is too large to write: " + LimitsText());
    }
}

namespace {

// Calls `take` with each line SplitMapLines finds, in order, until it returns false. Each byte
// is looked at once, for all three of CR, LF and NUL together.
template <typename TTake>
void ForEachMapLine(std::string_view bytes, TTake take) {
    const TLineEndPath speedPath = FastestLineEndPath();
    const char* start = bytes.data();
    const char* const end = start + bytes.size();
    while (start < end) {
        const char* const lineEnd = FindLineEnd(speedPath, start, end);
        if (lineEnd < end && *lineEnd == '\0') {
            // The bytes end at the first NUL.
            if (lineEnd > start) {
                take(std::string_view(start, static_cast<std::size_t>(lineEnd - start)));
            }
            break;
        }
        if (!take(std::string_view(start, static_cast<std::size_t>(lineEnd - start))) ||
            lineEnd == end) {
            break;
        }
        start = lineEnd + 1;
        if (*lineEnd == '\r' && start < end && *start == '\n') {
            ++start;
        }
    }
}

}  // namespace

std::vector<std::string_view> SplitMapLines(std::string_view bytes, std::size_t maxLines) {
    std::vector<std::string_view> lines;
    if (maxLines == 0) {
        return lines;
    }
    ForEachMapLine(bytes, [&](std::string_view line) {
        lines.push_back(line);
        return lines.size() < maxLines;
    });
    return lines;
}

std::size_t CountMapLines(std::string_view bytes) {
    std::size_t count = 0;
    ForEachMapLine(bytes, [&](std::string_view) {
        ++count;
        return true;
    });
    return count;
}

std::optional<std::int32_t> ReadHeaderNumber(std::string_view line) {
    const std::size_t space = line.find(' ');
    return ParseInteger(space == std::string_view::npos ? line : line.substr(space + 1));
}

std::optional<int> ReadWaterType(std::string_view line) {
    const std::string lower = LowerAscii(line);
    for (std::size_t i = 0; i < WaterTypes.size(); ++i) {
        if (lower == "water " + LowerAscii(WaterTypes[i])) {
            return static_cast<int>(i);
        }
    }
    return std::nullopt;
}

std::vector<std::string> MapHeaderLines(const TLevelProperties& properties) {
    std::vector<std::string> lines(HeaderLineCount);
    lines[static_cast<std::size_t>(THeaderLine::Title)] = properties.Title;
    lines[static_cast<std::size_t>(THeaderLine::Terrain)] =
        "terrain " + std::to_string(properties.Terrain + 1);
    lines[static_cast<std::size_t>(THeaderLine::Background)] =
        "background " + std::to_string(properties.Background + 1);
    lines[static_cast<std::size_t>(THeaderLine::Water)] =
        "water " + LowerAscii(properties.WaterType);
    return lines;
}

TLevelProperties TitleLessHeader(const TLevelProperties& properties) {
    return TLevelProperties{std::string(),        properties.Terrain, properties.Background,
                            properties.WaterType, properties.Width,   properties.Height};
}

void WriteMapRows(const TLevelGrid& level, int rows, int width, char* text, std::size_t pitch) {
    WriteMapRows(level, rows, width, text, pitch, FastestCellBlockPath());
}

void WriteMapRows(const TLevelGrid& level, int rows, int width, char* text, std::size_t pitch,
                  TCellBlockPath speedPath) {
    // The cells lie column by column and the text runs row by row. Going down a band of rows
    // one column at a time reads every column front to back, while the band's stretch of text
    // stays in the cache as the columns pass. Where 16 columns all reach past the band, it is
    // written as squares of 16 x 16 cells turned around whole, a cache line of each column
    // (64 rows) at a time.
    constexpr int BlockRows = CellBlockSide;
    const int stored = std::clamp(level.ColumnCount(), 0, std::max(width, 0));
    const auto writeColumn = [&](int column, int top, int blockRows) {
        const TLevelGrid::TColumn& cells = level[column];
        const int present = std::clamp(static_cast<int>(cells.size()) - top, 0, blockRows);
        char* const out = text + static_cast<std::size_t>(top) * pitch + column;
        int i = 0;
        if (present == BlockRows) {
            const TCell* const in = cells.data() + top;
            for (; i < BlockRows; ++i) {
                out[static_cast<std::size_t>(i) * pitch] = MapCharOfPosition(in[i]);
            }
        }
        for (; i < present; ++i) {
            out[static_cast<std::size_t>(i) * pitch] = MapCharOfPosition(cells[top + i]);
        }
        for (; i < blockRows; ++i) {
            out[static_cast<std::size_t>(i) * pitch] = ' ';
        }
    };
    for (int top = 0; top < rows;) {
        const bool squares = speedPath != TCellBlockPath::Plain && rows - top >= BlockRows;
        const int bandRows = squares && rows - top >= 4 * BlockRows
                                 ? 4 * BlockRows
                                 : std::min(BlockRows, rows - top);
        const auto writeColumns = [&](int from, int to) {
            for (int blockTop = top; blockTop < top + bandRows; blockTop += BlockRows) {
                const int blockRows = std::min(BlockRows, top + bandRows - blockTop);
                for (int column = from; column < to; ++column) {
                    writeColumn(column, blockTop, blockRows);
                }
            }
        };
        int column = 0;
        if (squares) {
            for (; column + CellBlockSide <= stored; column += CellBlockSide) {
                std::array<const TCell*, CellBlockSide> in{};
                bool whole = true;
                for (int j = 0; j < CellBlockSide; ++j) {
                    const TLevelGrid::TColumn& cells = level[column + j];
                    whole = whole && cells.size() >= static_cast<std::size_t>(top) + bandRows;
                    in[j] = cells.data() + top;
                }
                if (!whole) {
                    writeColumns(column, column + CellBlockSide);
                    continue;
                }
                for (int square = 0; square < bandRows; square += BlockRows) {
                    WriteCellBlock(speedPath, in.data(),
                                   text + static_cast<std::size_t>(top + square) * pitch + column,
                                   pitch);
                    for (const TCell*& cells : in) {
                        cells += BlockRows;
                    }
                }
            }
        }
        writeColumns(column, stored);
        for (int i = top; i < top + bandRows; ++i) {
            std::fill(text + static_cast<std::size_t>(i) * pitch + stored,
                      text + static_cast<std::size_t>(i) * pitch + std::max(width, 0), ' ');
        }
        top += bandRows;
    }
}

std::string WriteStoredLevel(const TLevelGrid& level, TLevelProperties properties) {
    properties.Width = level.ColumnCount();
    properties.Height = level.StoredHeight();
    return WriteMapFile(level, properties);
}

std::string WriteMapFile(const TLevelGrid& level, const TLevelProperties& properties) {
    CheckWritableSize(properties);
    // The title goes in as it stands, not copied, and the file is made in one piece of its
    // size: a title may be as large as the rest of the file.
    const std::vector<std::string> others = MapHeaderLines(TitleLessHeader(properties));
    const std::array<std::string_view, 4> lines{properties.Title, others[1], others[2], others[3]};
    const int height = std::max(properties.Height, 0);
    const std::size_t pitch = static_cast<std::size_t>(std::max(properties.Width, 0)) + 2;
    std::size_t header = 0;
    for (const std::string_view line : lines) {
        // A line end would shift every line after it and a NUL would end the reading there:
        // the file would no longer open as the level it was written from.
        if (line.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
            throw TMapFileError(
                TMapFault::HeaderLineBreak,
                "The header line \"" + VisibleText(line) +
                    "\" cannot be written: a map file's header line may hold no line "
                    "break and no NUL character");
        }
        header += line.size() + 2;
    }
    std::string bytes;
    bytes.reserve(header + pitch * static_cast<std::size_t>(height));
    for (const std::string_view line : lines) {
        bytes += line;
        bytes += "\r\n";
    }
    bytes.resize(header + pitch * static_cast<std::size_t>(height));
    char* const rows = bytes.data() + header;
    for (int row = 0; row < height; ++row) {
        rows[static_cast<std::size_t>(row) * pitch + pitch - 2] = '\r';
        rows[static_cast<std::size_t>(row) * pitch + pitch - 1] = '\n';
    }
    WriteMapRows(level, height, properties.Width, rows, pitch);
    return bytes;
}

TMapLines::TMapLines(std::span<const std::string_view> lines) {
    if (lines.empty()) {
        return;
    }
    const char* const base = lines.front().data();
    FText.assign(base, static_cast<std::size_t>(lines.back().data() + lines.back().size() - base));
    FLines.reserve(lines.size());
    for (const std::string_view line : lines) {
        FLines.push_back({static_cast<std::size_t>(line.data() - base), line.size()});
    }
}

TMapLines::TMapLines(std::string&& text, std::span<const std::string_view> lines) {
    FLines.reserve(lines.size());
    for (const std::string_view line : lines) {
        FLines.push_back({static_cast<std::size_t>(line.data() - text.data()), line.size()});
    }
    FText = std::move(text);
}

void TMapLines::Append(std::string_view line) {
    FLines.push_back({FText.size(), line.size()});
    FText += line;
}

namespace {

// Reads the header and checks the size; `keep` makes the map lines of the lines from the
// fifth on.
template <typename TKeep>
TMapFile ReadMap(std::string_view bytes, const std::string& fileName, TKeep keep) {
    // No level the editor takes has more rows than MaxStoredExtent: the lines past those are
    // counted, not kept.
    constexpr std::size_t MostLinesKept =
        HeaderLineCount + static_cast<std::size_t>(MaxStoredExtent) + 1;
    const std::vector<std::string_view> lines = SplitMapLines(bytes, MostLinesKept);
    const std::size_t lineCount =
        lines.size() < MostLinesKept ? lines.size() : CountMapLines(bytes);
    if (lineCount < HeaderLineCount + 1) {
        throw TMapFileError(TMapFault::TooFewLines,
                            "Cannot use file \"" + fileName + "\". It has " +
                                std::to_string(lineCount) + " line" + (lineCount == 1 ? "" : "s") +
                                ", but a map needs four header lines and at least one map line");
    }
    const auto width = static_cast<long long>(lines[HeaderLineCount].size());
    const auto height = static_cast<long long>(lineCount - HeaderLineCount);
    if (!FitsEditorLimits(width, height)) {
        throw TMapFileError(TMapFault::LevelTooLarge,
                            "Cannot use file \"" + fileName + "\". Its level of " +
                                std::to_string(width) + " by " + std::to_string(height) +
                                " cells is too large: " + LimitsText());
    }
    TMapFile map;
    map.Width = static_cast<int>(width);
    map.Height = static_cast<int>(height);
    map.Title = HeaderLineOf(lines, THeaderLine::Title);
    map.TerrainNumber = ReadHeaderNumber(HeaderLineOf(lines, THeaderLine::Terrain));
    map.BackgroundNumber = ReadHeaderNumber(HeaderLineOf(lines, THeaderLine::Background));
    map.WaterLine = HeaderLineOf(lines, THeaderLine::Water);
    map.MapLines = keep(std::span(lines).subspan(4));
    return map;
}

}  // namespace

TMapFile ReadMapFile(std::string_view bytes, const std::string& fileName) {
    return ReadMap(bytes, fileName,
                   [](std::span<const std::string_view> mapLines) { return TMapLines(mapLines); });
}

TMapFile ReadMapFileFrom(std::string&& bytes, const std::string& fileName) {
    return ReadMap(bytes, fileName, [&bytes](std::span<const std::string_view> mapLines) {
        return TMapLines(std::move(bytes), mapLines);
    });
}

namespace {

// Decodes up to 8 lines from line `top` on into the level: the plain way, one cell at a time.
void DecodeLineBlock(const TMapLines& mapLines, TLevelGrid& level, int top, int blockRows) {
    // The cells a block of lines gives one column are decoded together and stored at once,
    // and the block's lines are read side by side, each front to back.
    constexpr int BlockRows = 8;
    const int columns = level.ColumnCount();
    std::array<const char*, BlockRows> text{};
    std::array<int, BlockRows> length{};
    int allReach = blockRows == BlockRows ? columns : 0;  // columns every line reaches
    int longest = 0;
    for (int i = 0; i < blockRows; ++i) {
        const std::string_view line = mapLines[static_cast<std::size_t>(top) + i];
        text[i] = line.data();
        length[i] = static_cast<int>(std::min<std::size_t>(line.size(), columns));
        allReach = std::min(allReach, length[i]);
        longest = std::max(longest, length[i]);
    }
    int column = 0;
    for (; column < allReach; ++column) {
        std::uint64_t cells = 0;
        for (int i = 0; i < BlockRows; ++i) {
            // Cell i goes to byte i of the word in memory, whatever the byte order.
            const int shift =
                std::endian::native == std::endian::little ? 8 * i : 8 * (BlockRows - 1 - i);
            const auto cell = static_cast<std::uint8_t>(PositionOfMapChar(text[i][column]));
            cells |= std::uint64_t{cell} << shift;
        }
        static_assert(sizeof cells == BlockRows);
        std::memcpy(level[column].data() + top, &cells, BlockRows);
    }
    for (; column < longest; ++column) {
        TLevelGrid::TColumn& cells = level[column];
        for (int i = 0; i < blockRows; ++i) {
            if (column < length[i]) {
                cells[top + i] = PositionOfMapChar(text[i][column]);
            }
        }
    }
}

}  // namespace

void DecodeMapLines(const TMapLines& mapLines, TLevelGrid& level) {
    DecodeMapLines(mapLines, level, FastestCellBlockPath());
}

void DecodeMapLines(const TMapLines& mapLines, TLevelGrid& level, TCellBlockPath speedPath) {
    const int rows = std::min(static_cast<int>(mapLines.size()), level.StoredHeight());
    if (speedPath == TCellBlockPath::Plain) {
        for (int top = 0; top < rows; top += 8) {
            DecodeLineBlock(mapLines, level, top, std::min(8, rows - top));
        }
        return;
    }
    // The lines run across the columns, so the rows go in bands, read as squares of 16 x 16
    // cells turned around whole, a cache line of each column (64 rows) at a time. Up to the
    // shortest of the band's lines every square is whole; past it, to the longest, each square
    // reads what its lines hold and writes just those cells.
    constexpr int Side = CellBlockSide;
    constexpr int MostBandRows = 4 * Side;
    const int columns = level.ColumnCount();
    for (int top = 0; top < rows;) {
        const int bandRows = rows - top >= MostBandRows ? MostBandRows : std::min(Side, rows - top);
        std::array<const char*, MostBandRows> text{};
        std::array<int, MostBandRows> length{};  // cut at the level's width; 0 past the band
        int allReach = bandRows % Side == 0 ? columns : 0;
        int longest = 0;
        for (int i = 0; i < bandRows; ++i) {
            const std::string_view line = mapLines[static_cast<std::size_t>(top) + i];
            text[i] = line.data();
            length[i] = static_cast<int>(std::min<std::size_t>(line.size(), columns));
            allReach = std::min(allReach, length[i]);
            longest = std::max(longest, length[i]);
        }
        std::array<TCell*, Side> out{};
        int column = 0;
        for (; column + Side <= allReach; column += Side) {
            for (int j = 0; j < Side; ++j) {
                out[j] = level[column + j].data() + top;
            }
            ReadCellBlocks(speedPath, text.data(), bandRows / Side,
                           static_cast<std::size_t>(column), out.data());
        }
        for (int i = 0; i < bandRows; ++i) {
            text[i] += column;
        }
        for (; column < longest; column += Side) {
            for (int square = 0; square < bandRows; square += Side) {
                for (int j = 0; j < Side; ++j) {
                    out[j] =
                        column + j < columns ? level[column + j].data() + top + square : nullptr;
                }
                std::array<const char*, Side> lines{};
                std::array<std::uint8_t, Side> counts{};
                int whole = 0;
                int some = 0;
                for (int i = 0; i < Side; ++i) {
                    const int count = std::clamp(length[square + i] - column, 0, Side);
                    counts[i] = static_cast<std::uint8_t>(count);
                    // A line not read at all still points into the text: a masked load
                    // of nothing from an address far off can cost the processor dearly.
                    lines[i] = count > 0 ? text[square + i] : text[0];
                    whole += count == Side ? 1 : 0;
                    some += count > 0 ? 1 : 0;
                }
                if (whole == Side) {
                    ReadCellBlock(speedPath, lines.data(), out.data());
                } else if (some > 0) {
                    ReadCellBlockPart(speedPath, lines.data(), counts.data(), out.data());
                }
            }
            for (int i = 0; i < bandRows; ++i) {
                if (length[i] > column + Side) {
                    text[i] += Side;
                }
            }
        }
        top += bandRows;
    }
}

TLevelGrid LoadedLevel(const TMapFile& map) {
    TLevelGrid level;
    LoadLevel(map, level);
    return level;
}

void LoadLevel(const TMapFile& map, TLevelGrid& level) {
    const int columns = std::max(map.Width, FieldValue(map.Width));
    const int rows = std::max(map.Height, FieldValue(map.Height));
    const bool sameShape = level.ColumnCount() == columns &&
                           std::all_of(level.Columns().begin(), level.Columns().end(),
                                       [rows](const TLevelGrid::TColumn& column) {
                                           return column.size() == static_cast<std::size_t>(rows);
                                       });
    if (!sameShape) {
        TLevelGrid loaded(columns, rows);
        DecodeMapLines(map.MapLines, loaded);
        level = std::move(loaded);
        return;
    }
    // Every cell the lines do not reach is emptied: the rows past the last line, and in the
    // columns past the shortest line, the whole column before the lines are decoded into it.
    const int lines = std::min(static_cast<int>(map.MapLines.size()), rows);
    std::size_t reach = static_cast<std::size_t>(columns);
    for (int line = 0; line < lines; ++line) {
        reach = std::min(reach, map.MapLines[static_cast<std::size_t>(line)].size());
    }
    for (int column = 0; column < columns; ++column) {
        TLevelGrid::TColumn& cells = level[column];
        const int from = static_cast<std::size_t>(column) < reach ? lines : 0;
        std::fill(cells.begin() + from, cells.end(), EmptyCell);
    }
    DecodeMapLines(map.MapLines, level);
}

}  // namespace lodeforge
