// Loads arbitrary bytes as a map file the way the editor window does (read, then the level
// document's load, then a width and height typed into the fields, which grow the level and the
// snapshot), then saves the result and reads it again. Aborts when a visible cell, a header value
// or a grid's shape comes out wrong.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "document/LevelGrid.h"
#include "editing/LevelDocument.h"
#include "mapformat/MapFile.h"
#include "mapformat/TileCodes.h"

namespace {

using namespace lodeforge;

// Marks the cells the snapshot held before the load, which nothing may change.
constexpr TCell SnapshotMark = 7;

[[noreturn]] void Fail(const char* what, int column = -1, int row = -1) {
    std::fprintf(stderr, "map load: %s (column %d, row %d)\n", what, column, row);
    std::abort();
}

void Check(bool condition, const char* what, int column = -1, int row = -1) {
    if (!condition) {
        Fail(what, column, row);
    }
}

bool IsRectangular(const TLevelGrid& grid) {
    for (const auto& column : grid.Columns()) {
        if (static_cast<int>(column.size()) != grid.StoredHeight()) {
            return false;
        }
    }
    return true;
}

// The chooser position a header number selects: entry number - 1 when there is one, else none.
int ExpectedChooserPosition(const std::optional<std::int32_t>& number, int entries) {
    return number && *number >= 1 && *number <= entries ? *number - 1 : -1;
}

// The cell a map line gives column `column`: its decoded character, or empty past its end and
// past the columns the loaded level had.
TCell ExpectedCell(const TMapFile& map, int loadedColumns, int column, int row) {
    if (row >= static_cast<int>(map.MapLines.size())) {
        return EmptyCell;
    }
    const std::string_view line = map.MapLines[static_cast<std::size_t>(row)];
    const bool decoded = column < static_cast<int>(line.size()) && column < loadedColumns;
    return decoded ? PositionOfMapChar(line[column]) : EmptyCell;
}

// The map file's lines as its format reads: CR LF, a lone CR and a lone LF each end a line, a
// last line needs no end, and nothing from the first NUL byte on counts.
std::vector<std::string> ReferenceLines(std::string_view bytes) {
    std::vector<std::string> lines;
    std::string line;
    bool open = false;  // a line has begun and not yet ended
    for (std::size_t i = 0; i < bytes.size() && bytes[i] != '\0'; ++i) {
        const char c = bytes[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            open = false;
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
                ++i;
            }
        } else {
            line += c;
            open = true;
        }
    }
    if (open) {
        lines.push_back(line);
    }
    return lines;
}

// Whether the editor takes a map of this size: at most 65535 columns and rows, and at most
// 2^24 cells once the level has grown to the fields' minimum of 20 by 20.
bool Takes(std::size_t width, std::size_t height) {
    return width <= 65535 && height <= 65535 &&
           std::max<std::size_t>(width, 20) * std::max<std::size_t>(height, 20) <= 16'777'216;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> lines = ReferenceLines(bytes);
    const bool taken = lines.size() >= 5 && Takes(lines[4].size(), lines.size() - 4);
    TMapFile map;
    try {
        map = ReadMapFile(bytes, "fuzz.txt");
    } catch (const TMapFileError&) {
        Check(!taken, "a map that fits was refused");
        return 0;  // too short or too large: refused before anything changes
    }
    Check(taken, "a map too short or too large was taken");
    Check(map.Title == lines[0] && map.WaterLine == lines[3], "header lines split differently");
    bool sameLines = map.MapLines.size() == lines.size() - 4;
    for (std::size_t row = 0; sameLines && row < map.MapLines.size(); ++row) {
        sameLines = map.MapLines[row] == lines[row + 4];
    }
    Check(sameLines, "map lines split differently");

    // The load as the window does it: the document takes the map and reports the properties
    // the panel then shows; then the user types a slightly larger width and height. Only a
    // level past the cell limit may refuse them.
    TLevelDocument document;
    const TWholeLevelChange loaded =
        document.LoadMap(map, TLevelProperties{}, TGridRect{}, TCellPos{});
    const TLevelProperties& shown = loaded.Properties;
    const int width = FieldValue(map.Width);
    const int height = FieldValue(map.Height);
    Check(shown.Width == width && shown.Height == height, "the fields show another size");
    Check(loaded.Change.ColumnCount == width && loaded.Change.RowCount == height,
          "the view shows another size");
    Check(shown.Title == map.Title, "title not shown");
    // An unreadable number keeps what the panel showed before, here a fresh window's.
    const TLevelProperties before;
    Check(shown.Terrain ==
              (map.TerrainNumber ? ExpectedChooserPosition(map.TerrainNumber, 4) : before.Terrain),
          "terrain not shown");
    Check(
        shown.Background == (map.BackgroundNumber ? ExpectedChooserPosition(map.BackgroundNumber, 1)
                                                  : before.Background),
        "background not shown");
    const int water = ReadWaterType(map.WaterLine).value_or(0);
    Check(shown.WaterType == WaterTypes[static_cast<std::size_t>(water)], "water not shown");
    Check(document.UndoLevel() == document.Level(), "the snapshot is not the loaded level");
    const int loadedColumns = document.Level().ColumnCount();
    const int extra = size > 0 ? data[0] % 4 : 0;
    const auto fits = [&](long long columns, long long rows) {
        return columns * rows <= MaxStoredCells;
    };
    int shownWidth = width + extra;
    if (!document.SetWidth(shownWidth).ColumnCount) {
        Check(!fits(shownWidth, document.Level().StoredHeight()), "widening refused");
        shownWidth = width;
    }
    int shownHeight = height + extra;
    if (!document.SetHeight(shownHeight).RowCount) {
        Check(!fits(document.Level().ColumnCount(), shownHeight), "heightening refused");
        shownHeight = height;
    }

    const TLevelGrid& level = document.Level();
    Check(IsRectangular(level), "level columns differ in length");
    Check(IsRectangular(document.UndoLevel()) &&
              document.UndoLevel().ColumnCount() == level.ColumnCount() &&
              document.UndoLevel().StoredHeight() == level.StoredHeight(),
          "the snapshot lost the level's shape");
    Check(level.ColumnCount() >= map.Width && level.ColumnCount() >= shownWidth,
          "stored width does not cover the map or the field");
    Check(level.StoredHeight() >= map.Height && level.StoredHeight() >= shownHeight,
          "stored height does not cover the map or the field");
    for (int column = 0; column < level.ColumnCount(); ++column) {
        for (int row = 0; row < level.StoredHeight(); ++row) {
            Check(level[column][row] == ExpectedCell(map, loadedColumns, column, row),
                  "cell differs from its map character", column, row);
        }
    }

    // The same size changes over a snapshot of another shape, taken from the input so that it
    // is sometimes narrower, sometimes wider than the loaded level: only cells it lacks are
    // added, all empty.
    const int snapshotColumns = 1 + static_cast<int>(size % 61);
    const int snapshotRows = 1 + static_cast<int>(size / 61 % 53);
    TLevelGrid snapshot(snapshotColumns, snapshotRows, SnapshotMark);
    TLevelGrid grown = LoadedLevel(map);
    Check(ChangeLevelWidth(grown, snapshot, shownWidth), "width refused over another snapshot");
    Check(ChangeLevelHeight(grown, snapshot, shownHeight), "height refused over another snapshot");
    Check(grown == level, "the level grew otherwise over another snapshot");
    if (shownWidth > loadedColumns) {
        Check(snapshot.ColumnCount() >= shownWidth, "snapshot not widened with the level");
    }
    for (int column = 0; column < snapshot.ColumnCount(); ++column) {
        const auto& cells = snapshot[column];
        const bool wasThere = column < snapshotColumns;
        for (int row = 0; row < static_cast<int>(cells.size()); ++row) {
            const bool old = wasThere && row < snapshotRows;
            Check(cells[row] == (old ? SnapshotMark : EmptyCell),
                  old ? "a snapshot cell was changed" : "an added snapshot cell is not empty",
                  column, row);
        }
        if (wasThere) {
            Check(static_cast<int>(cells.size()) >= snapshotRows, "a snapshot column shrank",
                  column);
        }
    }

    // Save what the fields show, as the window does, and read it again.
    TLevelProperties properties = shown;
    properties.Width = shownWidth;
    properties.Height = shownHeight;
    const std::string saved = WriteMapFile(level, properties);
    TMapFile reread;
    try {
        reread = ReadMapFile(saved, "fuzz.txt");
    } catch (const TMapFileError&) {
        Fail("a saved map is refused");
    }
    Check(reread.Title == map.Title, "title changed");
    Check(reread.TerrainNumber == properties.Terrain + 1, "terrain changed");
    Check(reread.BackgroundNumber == properties.Background + 1, "background changed");
    Check(ReadWaterType(reread.WaterLine) == water, "water type changed");
    Check(reread.Width == shownWidth && reread.Height == shownHeight, "saved size differs");
    const TLevelGrid again = LoadedLevel(reread);
    for (int column = 0; column < shownWidth; ++column) {
        for (int row = 0; row < shownHeight; ++row) {
            Check(again[column][row] == level[column][row], "cell lost in the round trip", column,
                  row);
        }
    }
    return 0;
}
