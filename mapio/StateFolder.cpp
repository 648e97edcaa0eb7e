/*
 * Works out the path of the editor's state folder without creating it, and makes a folder on
 * request, returning any failure as text.
 */
#include "mapio/StateFolder.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

namespace lodeforge {

QString StateFolder() {
    const QString state = qEnvironmentVariable("XDG_STATE_HOME");
    const QString base = !state.isEmpty() && QDir::isAbsolutePath(state)
                             ? state
                             : QDir::homePath() + QStringLiteral("/.local/state");
    return QDir::cleanPath(base + QStringLiteral("/vantrel-lodeforge"));
}

std::optional<QString> MakeStateFolder(const QString& folder) {
    // A folder that already exists counts as success and keeps its permissions.
    if (QFileInfo(folder).isDir()) {
        return std::nullopt;
    }
    // Cleared so that an error left by an earlier call is not reported; zero after a failure picks
    // the general wording.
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

}  // namespace lodeforge
