#include "mapio/EarlierVersions.h"

#include <QCryptographicHash>
#include <QDateTime>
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

QString QtPath(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

std::string SystemPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

[[noreturn]] void CannotKeep(const std::string& mapPath, const QString& reason) {
    throw std::runtime_error("The earlier version of \"" + mapPath +
                             "\" cannot be kept: " + reason.toStdString());
}

// A map's versions, oldest first.
QFileInfoList VersionFiles(const QString& folder) {
    QFileInfoList files = QDir(folder).entryInfoList(QDir::Files, QDir::Name);
    files.erase(std::remove_if(files.begin(), files.end(),
                               [](const QFileInfo& file) { return file.fileName() == PathNote; }),
                files.end());
    return files;
}

}  // namespace

std::string TEarlierVersions::DefaultFolder() {
    return SystemPath(StateFolder() + QStringLiteral("/earlier-versions"));
}

TEarlierVersions::TEarlierVersions(std::string folder, int versionsPerFile,
                                   std::int64_t maxTotalBytes)
    : FFolder(std::move(folder)),
      FVersionsPerFile(versionsPerFile),
      FMaxTotalBytes(maxTotalBytes) {}

std::string TEarlierVersions::FileFolder(const std::string& path) const {
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray::fromStdString(path), QCryptographicHash::Sha256)
            .toHex()
            .left(16);
    return FFolder + '/' + SystemPath(QFileInfo(QtPath(path)).fileName()) + '-' +
           digest.toStdString();
}

void TEarlierVersions::Keep(const TOldFile& old) const {
    const QString folder = QtPath(FileFolder(old.Path));
    if (const std::optional<QString> failure = MakeStateFolder(folder)) {
        CannotKeep(old.Path, *failure);
    }
    const QByteArray bytes(old.Bytes.data(), static_cast<qsizetype>(old.Bytes.size()));
    const QFileInfoList kept = VersionFiles(folder);
    if (!kept.isEmpty()) {
        QFile newest(kept.back().filePath());
        if (newest.open(QIODevice::ReadOnly) && newest.readAll() == bytes) {
            return;  // kept already
        }
    }
    if (!QFileInfo::exists(folder + u'/' + PathNote)) {
        WriteWholeFile(folder + u'/' + PathNote, QByteArray::fromStdString(old.Path) + '\n');
    }
    const QFileInfo map(QtPath(old.Path));
    const QString suffix = map.suffix().isEmpty() ? QString() : u'.' + map.suffix();
    // A name of its own: two saves within a millisecond wait for the next one.
    QString name;
    do {
        name = map.completeBaseName() + u' ' + QDateTime::currentDateTime().toString(TimeFormat) +
               suffix;
    } while (QFileInfo::exists(folder + u'/' + name) && (QThread::msleep(1), true));
    if (const std::optional<QString> failure = WriteWholeFile(folder + u'/' + name, bytes)) {
        CannotKeep(old.Path, *failure);
    }
    const QFileInfoList versions = VersionFiles(folder);
    for (qsizetype i = 0; i + FVersionsPerFile < versions.size(); ++i) {
        QFile::remove(versions[i].filePath());
    }
    KeepWithinTotal();
}

TKeepOldBytes TEarlierVersions::Hook() const {
    return [versions = *this](const TOldFile& old) {
        try {
            versions.Keep(old);
        } catch (const std::exception&) {
            if (old.InPlace) {
                throw;
            }
        }
    };
}

void TEarlierVersions::KeepWithinTotal() const {
    QFileInfoList all;
    qint64 total = 0;
    for (const QFileInfo& mapFolder :
         QDir(QtPath(FFolder)).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        for (const QFileInfo& version : VersionFiles(mapFolder.filePath())) {
            all << version;
            total += version.size();
        }
    }
    std::sort(all.begin(), all.end(), [](const QFileInfo& a, const QFileInfo& b) {
        return a.lastModified() != b.lastModified() ? a.lastModified() < b.lastModified()
                                                    : a.fileName() < b.fileName();
    });
    // The newest version is never removed, so the one just kept stays.
    for (qsizetype i = 0; total > FMaxTotalBytes && i + 1 < all.size(); ++i) {
        if (QFile::remove(all[i].filePath())) {
            total -= all[i].size();
        }
    }
}

std::vector<std::string> TEarlierVersions::VersionsOf(const std::string& path) const {
    std::vector<std::string> versions;
    for (const QFileInfo& file : VersionFiles(QtPath(FileFolder(path)))) {
        versions.push_back(SystemPath(file.filePath()));
    }
    return versions;
}

}  // namespace lodeforge
