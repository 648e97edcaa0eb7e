#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <vector>

namespace lodeforge {

// The earlier versions' folder inside the state folder.
QString EarlierVersionsFolder();

inline constexpr int MaxVersionsPerMap = 10;
inline constexpr qint64 MaxVersionBytes = 200LL * 1024 * 1024;

// One kept version of a map file: a plain map file, byte for byte what the map held before a
// Save replaced it.
struct TEarlierVersion {
    QString Path;
    QDateTime Time;  // when it was replaced
    qint64 Size = 0;
};

// The old bytes of map files that Save replaced. Each map path has a folder of its own, named
// after the map's file name and a digest of its full path, holding a note of that path and the
// versions, each named after the map and the time it was replaced, with the map's own suffix,
// so that a file manager opens one as it opens the map. The last MaxVersionsPerMap of each
// path are kept and at most MaxVersionBytes in all; the oldest go first.
class TEarlierVersions {
  public:
    explicit TEarlierVersions(QString folder = EarlierVersionsFolder(),
                              int perMap = MaxVersionsPerMap, qint64 totalBytes = MaxVersionBytes);

    // Keeps `oldBytes` as the newest earlier version of the map at `mapPath`, unless the newest
    // kept one holds the same bytes. Throws std::runtime_error with the reason when it cannot be
    // kept.
    void Keep(const QString& mapPath, const QByteArray& oldBytes) const;
    // The versions kept of the map at `mapPath`, newest first.
    std::vector<TEarlierVersion> VersionsOf(const QString& mapPath) const;

  private:
    QString FolderOf(const QString& mapPath) const;
    void KeepWithinTotal() const;

    QString FFolder;
    int FPerMap;
    qint64 FTotalBytes;
};

}  // namespace lodeforge
