/*
 * Gives each palette position, and the empty cell at -1, the name and icon that the editor's lists
 * show.
 */
#include "ui/TileNames.h"

#include <QPixmap>

#include "document/Palette.h"

namespace lodeforge {

QString TileName(int position) {
    const std::string_view text = CellName(position);
    // The size is passed because a string_view need not end in a null character.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QIcon TileIcon(const TImageList& tiles, int position) {
    if (position < 0 || position >= PaletteSize) {
        // An empty cell is painted black.
        QPixmap empty(tiles.Width(), tiles.Height());
        empty.fill(Qt::black);
        return QIcon(empty);
    }
    return QIcon(tiles.MaskedPixmap(Palette[static_cast<std::size_t>(position)].ImageIndex));
}

}  // namespace lodeforge
