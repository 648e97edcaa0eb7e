#include "mapio/StateFolder.h"

#include <fcntl.h>
#include <unistd.h>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstring>

namespace lodeforge {

namespace {

// Why the last call on `file` failed: the system's reason where it set one, since a failed
// write leaves the device's own message at "Unknown error".
QString Reason(const QFileDevice& file) {
    const int error = errno;
    return error != 0 ? QString::fromLocal8Bit(std::strerror(error)) : file.errorString();
}

}  // namespace

QString StateFolder() {
    const QString state = qEnvironmentVariable("XDG_STATE_HOME");
    const QString base = !state.isEmpty() && QDir::isAbsolutePath(state)
                             ? state
                             : QDir::homePath() + QStringLiteral("/.local/state");
    return QDir::cleanPath(base + QStringLiteral("/vantrel-lodeforge"));
}

std::optional<QString> MakeStateFolder(const QString& folder) {
    if (QFileInfo(folder).isDir()) {
        return std::nullopt;
    }
    errno = 0;
    if (QDir().mkpath(folder)) {
        QFile::setPermissions(
            folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return std::nullopt;
    }
    const int error = errno;
    return QStringLiteral("The folder \"%1\" cannot be made: %2")
        .arg(folder, error != 0 ? QString::fromLocal8Bit(std::strerror(error))
                                : QStringLiteral("it is in the way of a file or not writable"));
}

std::optional<QString> WriteWholeFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly)) {
        return Reason(file);
    }
    // The flush is asked for on its own: commit() would replace the old file even when the last
    // buffered bytes could not be written.
    errno = 0;
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString reason = Reason(file);
        file.cancelWriting();
        return reason;
    }
    errno = 0;
    if (!file.commit()) {
        return Reason(file);
    }
    // The file's bytes are on the disk (commit syncs them); so is its name once the folder is:
    // after a power cut the folder holds the new file, not the old one.
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    if (const int descriptor = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        descriptor >= 0) {
        ::fsync(descriptor);
        ::close(descriptor);
    }
    return std::nullopt;
}

}  // namespace lodeforge
