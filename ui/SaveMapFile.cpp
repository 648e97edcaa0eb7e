#include "ui/SaveMapFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>
#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>

namespace lodeforge {

namespace {

[[noreturn]] void Fail(const QString& path, const QString& reason) {
    throw std::runtime_error(QStringLiteral("Cannot create file \"%1\". %2")
                                 .arg(QFileInfo(path).absoluteFilePath(), reason)
                                 .toStdString());
}

// Why the last call on `file` failed. A failed write or flush leaves the device's own message at
// "Unknown error", so the system's reason, set just before, comes first; errno is cleared before
// each call for that.
QString Reason(const QFileDevice& file) {
    const int error = errno;
    return error != 0 ? QString::fromLocal8Bit(std::strerror(error)) : file.errorString();
}

// Whether a new file can be made in the folder that holds `path`: tried, since only the attempt
// judges as the identity the file system checks (access() judges as the real user).
bool FolderTakesNewFiles(const QString& path) {
    QTemporaryFile probe(QFileInfo(path).absolutePath() + QStringLiteral("/.probe-XXXXXX"));
    return probe.open();
}

// The old bytes of a regular file about to be replaced go to `beforeReplace`; a file that
// cannot be read has none to give.
void OfferOldBytes(const QString& path, const TBeforeReplace& beforeReplace) {
    if (!beforeReplace || !QFileInfo(path).isFile()) {
        return;
    }
    QFile old(path);
    if (!old.open(QIODevice::ReadOnly)) {
        return;
    }
    const QByteArray bytes = old.readAll();
    if (old.error() == QFileDevice::NoError) {
        beforeReplace(QFileInfo(path).absoluteFilePath(), bytes);
    }
}

// Writes `bytes` over the file in place. On a failure the old bytes go back, and the reason is
// returned; nothing when the file now holds `bytes`.
std::optional<QString> WriteInPlace(QFile& file, const QByteArray& bytes,
                                    const TBeforeReplace& beforeReplace) {
    errno = 0;
    const QByteArray old = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        return Reason(file);
    }
    if (beforeReplace) {
        beforeReplace(QFileInfo(file.fileName()).absoluteFilePath(), old);
    }
    if (file.seek(0) && file.write(bytes) == bytes.size() && file.resize(bytes.size())) {
        return std::nullopt;
    }
    const QString reason = Reason(file);
    file.unsetError();
    file.seek(0);
    file.write(old);
    file.resize(old.size());
    return reason;
}

}  // namespace

void SaveMapFile(const QString& path, const std::string& bytes,
                 const TBeforeReplace& beforeReplace) {
    const QByteArray data(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        // The flush is asked for on its own: commit() would replace the old file even when the
        // last buffered bytes could not be written.
        errno = 0;
        if (file.write(data) != data.size() || !file.flush()) {
            const QString reason = Reason(file);
            file.cancelWriting();
            Fail(path, reason);
        }
        OfferOldBytes(path, beforeReplace);
        errno = 0;
        if (!file.commit()) {
            Fail(path, Reason(file));
        }
        return;
    }
    const QString reason = file.errorString();
    if (!QFileInfo(path).isFile()) {
        Fail(path, reason);
    }
    // Opened without truncating: the system's reason where the file refuses writing. Unbuffered,
    // so no bytes of a failed write are left waiting to go out over the restored ones.
    QFile inPlace(path);
    errno = 0;
    if (!inPlace.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
        Fail(path, Reason(inPlace));
    }
    if (FolderTakesNewFiles(path)) {
        Fail(path, reason);
    }
    if (const std::optional<QString> failed = WriteInPlace(inPlace, data, beforeReplace)) {
        Fail(path, *failed);
    }
}

}  // namespace lodeforge
