#include "mapio/EarlierVersions.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <stdexcept>

#include "mapio/StateFolder.h"

namespace lodeforge {

namespace {

const QString PathNote = QStringLiteral("map-path");
// The time in a version's name; sorting the names sorts the versions.
const QString TimeFormat = QStringLiteral("yyyy-MM-dd HH.mm.ss.zzz");

[[noreturn]] void CannotKeep(const QString& mapPath, const QString& reason) {
    throw std::runtime_error(QStringLiteral("The earlier version of \"%1\" cannot be kept: %2")
                                 .arg(mapPath, reason)
                                 .toStdString());
}

QString AbsolutePath(const QString& path) {
    return QFileInfo(path).absoluteFilePath();
}

// A version's files in a map's folder, oldest first.
QFileInfoList VersionFiles(const QString& folder) {
    QFileInfoList files = QDir(folder).entryInfoList(QDir::Files, QDir::Name);
    files.erase(std::remove_if(files.begin(), files.end(),
                               [](const QFileInfo& file) { return file.fileName() == PathNote; }),
                files.end());
    return files;
}

QDateTime TimeOfVersion(const QFileInfo& file, const QString& baseName) {
    const QString name = file.completeBaseName();
    const QDateTime time = QDateTime::fromString(name.mid(baseName.size() + 1), TimeFormat);
    return time.isValid() ? time : file.lastModified();
}

}  // namespace

QString EarlierVersionsFolder() {
    return StateFolder() + QStringLiteral("/earlier-versions");
}

TEarlierVersions::TEarlierVersions(QString folder, int perMap, qint64 totalBytes)
    : FFolder(std::move(folder)), FPerMap(perMap), FTotalBytes(totalBytes) {}

QString TEarlierVersions::FolderOf(const QString& mapPath) const {
    const QString path = AbsolutePath(mapPath);
    const QByteArray digest =
        QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return FFolder + u'/' + QFileInfo(path).fileName() + u'-' + QString::fromLatin1(digest);
}

void TEarlierVersions::Keep(const QString& mapPath, const QByteArray& oldBytes) const {
    const QString path = AbsolutePath(mapPath);
    const QString folder = FolderOf(path);
    if (const std::optional<QString> failure = MakeStateFolder(folder)) {
        CannotKeep(path, *failure);
    }
    const QFileInfoList kept = VersionFiles(folder);
    if (!kept.isEmpty()) {
        QFile newest(kept.back().filePath());
        if (newest.open(QIODevice::ReadOnly) && newest.readAll() == oldBytes) {
            return;  // kept already
        }
    }
    const QFileInfo map(path);
    if (!QFileInfo::exists(folder + u'/' + PathNote)) {
        WriteWholeFile(folder + u'/' + PathNote, path.toUtf8() + '\n');
    }
    const QString suffix = map.suffix().isEmpty() ? QString() : u'.' + map.suffix();
    // A name of its own: two saves within a millisecond wait for the next one.
    QString name;
    do {
        name = map.completeBaseName() + u' ' + QDateTime::currentDateTime().toString(TimeFormat) +
               suffix;
    } while (QFileInfo::exists(folder + u'/' + name) && (QThread::msleep(1), true));
    if (const std::optional<QString> failure = WriteWholeFile(folder + u'/' + name, oldBytes)) {
        CannotKeep(path, *failure);
    }
    QFileInfoList versions = VersionFiles(folder);
    for (qsizetype i = 0; i + FPerMap < versions.size(); ++i) {
        QFile::remove(versions[i].filePath());
    }
    KeepWithinTotal();
}

void TEarlierVersions::KeepWithinTotal() const {
    QFileInfoList all;
    qint64 total = 0;
    for (const QFileInfo& mapFolder :
         QDir(FFolder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        for (const QFileInfo& version : VersionFiles(mapFolder.filePath())) {
            all << version;
            total += version.size();
        }
    }
    std::sort(all.begin(), all.end(), [](const QFileInfo& a, const QFileInfo& b) {
        return a.lastModified() < b.lastModified();
    });
    // The newest version is never removed, so the one just kept stays.
    for (qsizetype i = 0; total > FTotalBytes && i + 1 < all.size(); ++i) {
        if (QFile::remove(all[i].filePath())) {
            total -= all[i].size();
        }
    }
}

std::vector<TEarlierVersion> TEarlierVersions::VersionsOf(const QString& mapPath) const {
    const QString path = AbsolutePath(mapPath);
    const QString baseName = QFileInfo(path).completeBaseName();
    std::vector<TEarlierVersion> versions;
    for (const QFileInfo& file : VersionFiles(FolderOf(path))) {
        versions.push_back({file.filePath(), TimeOfVersion(file, baseName), file.size()});
    }
    std::reverse(versions.begin(), versions.end());
    return versions;
}

}  // namespace lodeforge
