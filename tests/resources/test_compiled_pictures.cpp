#include <QDirIterator>
#include <QIcon>
#include <QImage>
#include <QTest>
#include <stdexcept>

#include "TestPictures.h"
#include "resources/PicturePixels.h"
#include "resources/Pictures.h"

namespace {

// The PNG files the programs are built from, by name relative to resources/ without ".png".
QStringList PictureFiles() {
    QStringList names;
    QDirIterator files(QStringLiteral(PICTURES_DIR), {QStringLiteral("*.png")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        names << path.mid(int(sizeof PICTURES_DIR)).chopped(4);
    }
    names.sort();
    return names;
}

QImage FileImage(const QString& name) {
    return QImage(QStringLiteral(PICTURES_DIR "/%1.png").arg(name))
        .convertToFormat(QImage::Format_ARGB32);
}

}  // namespace

class TCompiledPicturesTest : public QObject {
    Q_OBJECT

  private slots:
    // Every PNG file is compiled in under its name, with every pixel (colour and alpha) as
    // Qt's own PNG reader decodes it, and nothing else is.
    void EachPictureHoldsItsFilesPixels() {
        const QStringList files = PictureFiles();
        QStringList compiled;
        for (int i = 0; i < lodeforge::CompiledPictureCount; ++i) {
            compiled << QString::fromLatin1(lodeforge::CompiledPictures[i].Name);
        }
        compiled.sort();
        QCOMPARE(compiled, files);
        for (const QString& name : files) {
            const QImage picture = lodeforge::CompiledPicture(name);
            QCOMPARE(picture.format(), QImage::Format_ARGB32);
            QVERIFY2(FirstDifference(picture, FileImage(name)).isEmpty(),
                     qPrintable(name + QStringLiteral(": ") +
                                FirstDifference(picture, FileImage(name))));
        }
    }

    void AnUnknownNameIsRefused() {
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 lodeforge::CompiledPicture(QStringLiteral("tiles/tile99")));
    }

    // The window icon comes in the six sizes of its files, each as an icon read from that file
    // shows it (a pixmap keeps premultiplied colours, so the icon's pixels are compared with an
    // icon's, not with the file's).
    void TheIconHasEachSizesFile() {
        const QIcon icon = lodeforge::ApplicationIcon();
        const QList<int> sizes{16, 32, 48, 64, 128, 256};
        QIcon fromFiles;
        QList<QSize> expectedSizes;
        for (int size : sizes) {
            fromFiles.addFile(QStringLiteral(PICTURES_DIR "/icons/lodeforge-%1.png").arg(size),
                              QSize(size, size));
            expectedSizes << QSize(size, size);
        }
        QCOMPARE(icon.availableSizes(), expectedSizes);
        for (int size : sizes) {
            const auto image = [size](const QIcon& from) {
                return from.pixmap(QSize(size, size))
                    .toImage()
                    .convertToFormat(QImage::Format_ARGB32);
            };
            QVERIFY2(FirstDifference(image(icon), image(fromFiles)).isEmpty(),
                     qPrintable(QStringLiteral("%1 px: ").arg(size) +
                                FirstDifference(image(icon), image(fromFiles))));
        }
    }
};

QTEST_MAIN(TCompiledPicturesTest)
#include "test_compiled_pictures.moc"
