#include "document/LevelGrid.h"

namespace lodeforge {

void ResetLevel(TLevelGrid& level, TLevelGrid& snapshot) {
    level = TLevelGrid(NewLevelSize, NewLevelSize);
    snapshot = TLevelGrid(NewLevelSize, NewLevelSize);
}

bool SameShape(const TLevelGrid& a, const TLevelGrid& b) {
    if (a.ColumnCount() != b.ColumnCount()) {
        return false;
    }
    for (int column = 0; column < a.ColumnCount(); ++column) {
        if (a.ColumnLength(column) != b.ColumnLength(column)) {
            return false;
        }
    }
    return true;
}

void CopyGrid(const TLevelGrid& from, TLevelGrid& to) {
    // Assigning column by column reuses the storage of every column of the same length.
    to.Columns().resize(from.Columns().size());
    for (int column = 0; column < from.ColumnCount(); ++column) {
        to[column] = from[column];
    }
}

TSizeRefusal WidthRefusal(const TLevelGrid& level, int width) {
    if (width <= 0) {
        return TSizeRefusal::Ignored;
    }
    if (width > MaxStoredExtent) {
        return TSizeRefusal::PastExtent;
    }
    // Narrowing only hides columns; new columns are as tall as the level's column 0.
    if (width > level.ColumnCount() &&
        static_cast<long long>(width) * level.StoredHeight() > MaxStoredCells) {
        return TSizeRefusal::PastCells;
    }
    return TSizeRefusal::None;
}

TSizeRefusal HeightRefusal(const TLevelGrid& level, int height) {
    if (height <= 0) {
        return TSizeRefusal::Ignored;
    }
    if (height > MaxStoredExtent) {
        return TSizeRefusal::PastExtent;
    }
    if (height > level.StoredHeight() &&
        static_cast<long long>(height) * level.ColumnCount() > MaxStoredCells) {
        return TSizeRefusal::PastCells;
    }
    return TSizeRefusal::None;
}

bool ChangeLevelWidth(TLevelGrid& level, TLevelGrid& snapshot, int width) {
    if (WidthRefusal(level, width) != TSizeRefusal::None) {
        return false;
    }
    const int storedWidth = level.ColumnCount();
    if (width <= storedWidth) {
        return true;
    }
    // A level without columns gets an empty column 0 and so empty new columns.
    const int storedHeight = level.StoredHeight();
    const TLevelGrid::TColumn emptyColumn(static_cast<std::size_t>(storedHeight), EmptyCell);
    level.Columns().resize(static_cast<std::size_t>(width), emptyColumn);
    // After a map was loaded the snapshot may have another shape; it only ever gains columns.
    if (snapshot.ColumnCount() < width) {
        snapshot.Columns().resize(static_cast<std::size_t>(width), emptyColumn);
    }
    return true;
}

bool ChangeLevelHeight(TLevelGrid& level, TLevelGrid& snapshot, int height) {
    if (HeightRefusal(level, height) != TSizeRefusal::None) {
        return false;
    }
    const int storedHeight = level.StoredHeight();
    if (height <= storedHeight || level.ColumnCount() == 0) {
        return true;
    }
    const auto newLength = static_cast<std::size_t>(height);
    for (int column = 0; column < level.ColumnCount(); ++column) {
        level[column].resize(newLength, EmptyCell);
        // Only cells the snapshot lacks are added, all empty; existing ones are never touched.
        if (column < snapshot.ColumnCount() && snapshot[column].size() < newLength) {
            snapshot[column].resize(newLength, EmptyCell);
        }
    }
    return true;
}

}  // namespace lodeforge
