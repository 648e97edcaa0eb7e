#pragma once

#include <QByteArray>
#include <QDebug>
#include <QFile>
#include <QProcess>
#include <QStringList>

// Runs lodeforge-map as scripts do and collects what it said.
struct TRun {
    int ExitCode = -1;
    QByteArray Out;
    QByteArray Err;
};

// Runs lodeforge-map in `folder` (by default the folder of the test maps, so that file names
// print as given).
inline TRun RunTool(
    const QStringList& arguments, const QString& folder = QStringLiteral(CLI_MAPS_DIR),
    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(LODEFORGE_MAP_PROGRAM), arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit) {
        qWarning() << "lodeforge-map" << arguments << "did not finish:" << process.errorString();
        return {};
    }
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

inline QString MapPath(const QString& name) {
    return QStringLiteral(CLI_MAPS_DIR "/") + name;
}

inline QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
