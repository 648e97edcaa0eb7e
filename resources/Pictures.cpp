/*
 * Finds pictures by name in the table compiled into the program and fills the icon and the image
 * lists from it. The loaders all go through CompiledPicture, so a name the table lacks ends the
 * load with its exception. Terrains must be loaded in number order, as ShowTerrainPicture picks
 * them by index.
 */
#include "resources/Pictures.h"

#include <QImage>
#include <QPixmap>
#include <stdexcept>
#include <string_view>

#include "document/LevelProperties.h"
#include "document/Palette.h"
#include "resources/PicturePixels.h"

namespace lodeforge {

QImage CompiledPicture(const QString& name) {
    const QByteArray wanted = name.toLatin1();
    for (int i = 0; i < CompiledPictureCount; ++i) {
        const TPicturePixels& picture = CompiledPictures[i];
        // The whole name must match, case included: "tiles/tile0" does not find "tiles/tile00".
        if (std::string_view(picture.Name) == std::string_view(wanted.data(), wanted.size())) {
            // The image reads the program's own constant pixels; nothing is copied until it is
            // drawn on.
            return QImage(reinterpret_cast<const uchar*>(picture.Pixels), picture.Width,
                          picture.Height, static_cast<qsizetype>(picture.Width) * 4,
                          QImage::Format_ARGB32);
        }
    }
    throw std::runtime_error("Missing picture " + name.toStdString());
}

// QPixmap needs the QGuiApplication to exist first.
QIcon ApplicationIcon() {
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256}) {
        icon.addPixmap(
            QPixmap::fromImage(CompiledPicture(QStringLiteral("icons/lodeforge-%1").arg(size))));
    }
    return icon;
}

void AddTilePictures(TImageList& tiles) {
    for (int i = 0; i < TilePictureCount; ++i) {
        // Padded to two digits: 7 gives "tiles/tile07", 12 gives "tiles/tile12".
        tiles.Add(CompiledPicture(QStringLiteral("tiles/tile%1").arg(i, 2, 10, QChar(u'0'))));
    }
}

void AddTerrainPictures(TImageList& terrains) {
    // Names count from 1, list places from 0: in a list that began empty, "terrain/terrain1" is
    // terrain 0.
    for (int i = 1; i <= TerrainTypeCount; ++i) {
        terrains.Add(CompiledPicture(QStringLiteral("terrain/terrain%1").arg(i)));
    }
}

void AddBackgroundPictures(TImageList& backgrounds) {
    for (int i = 1; i <= BackgroundTypeCount; ++i) {
        backgrounds.Add(CompiledPicture(QStringLiteral("backgrounds/background%1").arg(i)));
    }
}

void ShowTerrainPicture(TImageList& tiles, const TImageList& terrains, int terrain) {
    constexpr int TerrainTile = Palette[tile::Terrain].ImageIndex;
    tiles.Replace(TerrainTile, terrains.Render(terrain, TDrawingStyle::Normal));
}

}  // namespace lodeforge
