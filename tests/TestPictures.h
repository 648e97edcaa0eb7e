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

// The first pixel where two images differ, as text for a readable failure, or an empty string
// when they are equal.
inline QString FirstDifference(const QImage& actual, const QImage& expected) {
    if (actual.size() != expected.size()) {
        return QStringLiteral("size %1x%2, expected %3x%4")
            .arg(actual.width())
            .arg(actual.height())
            .arg(expected.width())
            .arg(expected.height());
    }
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            if (actual.pixel(x, y) != expected.pixel(x, y)) {
                return QStringLiteral("pixel (%1, %2) is %3, expected %4")
                    .arg(x)
                    .arg(y)
                    .arg(actual.pixel(x, y), 8, 16, QChar(u'0'))
                    .arg(expected.pixel(x, y), 8, 16, QChar(u'0'));
            }
        }
    }
    return {};
}
