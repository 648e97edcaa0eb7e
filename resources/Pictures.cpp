#include "resources/Pictures.h"

#include <QImage>
#include <stdexcept>

#include "document/Palette.h"
#include "mapformat/LevelProperties.h"

namespace lodeforge {

namespace {

QImage LoadPicture(const QString& path) {
    QImage picture(path);
    if (picture.isNull()) {
        throw std::runtime_error("Missing picture " + path.toStdString());
    }
    return picture.convertToFormat(QImage::Format_ARGB32);
}

}  // namespace

void AddTilePictures(TImageList& tiles) {
    for (int i = 0; i < TilePictureCount; ++i) {
        tiles.Add(LoadPicture(QStringLiteral(":/tiles/tile%1.png").arg(i, 2, 10, QChar(u'0'))));
    }
}

void AddTerrainPictures(TImageList& terrains) {
    for (int i = 1; i <= TerrainTypeCount; ++i) {
        terrains.Add(LoadPicture(QStringLiteral(":/terrain/terrain%1.png").arg(i)));
    }
}

void AddBackgroundPictures(TImageList& backgrounds) {
    for (int i = 1; i <= BackgroundTypeCount; ++i) {
        backgrounds.Add(LoadPicture(QStringLiteral(":/backgrounds/background%1.png").arg(i)));
    }
}

void ShowTerrainPicture(TImageList& tiles, const TImageList& terrains, int terrain) {
    constexpr int terrainTile = Palette[tile::Terrain].ImageIndex;
    tiles.Replace(terrainTile, terrains.Render(terrain, TDrawingStyle::Normal));
}

}  // namespace lodeforge
