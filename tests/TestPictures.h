#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QString>
#include <QtGlobal>

// Keeps a picture a test checked, for a person to look at. Only when the environment variable
// LODEFORGE_TEST_PICTURES names a folder: the picture goes to FOLDER/<test program>/<name>.png
// and its path is printed. Without the variable nothing is written.
inline void KeepTestPicture(const QImage& picture, const QString& name) {
    const QString folder = qEnvironmentVariable("LODEFORGE_TEST_PICTURES");
    if (folder.isEmpty()) {
        return;
    }
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    const QDir programFolder(QDir(folder).filePath(program));
    const QString path = programFolder.filePath(QString(name).replace(' ', '_') + ".png");
    if (!programFolder.mkpath(QStringLiteral(".")) || !picture.save(path)) {
        qWarning("could not keep the test picture %s", qPrintable(path));
        return;
    }
    qInfo("test picture: %s", qPrintable(path));
}
