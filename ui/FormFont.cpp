#include "ui/FormFont.h"

#include <QFontDatabase>
#include <QStringList>

namespace lodeforge {

namespace {

// Whether the font database holds `family`; a family whose faces come from several foundries
// is listed once for each, as "Family [Foundry]".
bool Installed(const QStringList& installed, const QString& family) {
    for (const QString& name : installed) {
        const qsizetype foundry = name.indexOf(QLatin1String(" ["));
        const QStringView listed =
            foundry < 0 ? QStringView(name) : QStringView(name).left(foundry);
        if (listed.compare(family, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

// `families` from the first one installed on. Qt takes the first installed family of a list
// anyway, but when the first one is missing it asks fontconfig for that family's stand-ins
// before trying the others, a slow query whose answer then goes unused.
QStringList FromFirstInstalled(const QStringList& families) {
    const QStringList installed = QFontDatabase::families();
    for (qsizetype i = 0; i < families.size(); ++i) {
        if (Installed(installed, families[i])) {
            return families.mid(i);
        }
    }
    return families;
}

}  // namespace

QFont FormFont() {
    QFont font;
    // Arial's metrics (Liberation Sans, Arimo) are close to the designed face's; DejaVu Sans,
    // wider, still fits at this size and is the face Debian always has.
    font.setFamilies(
        FromFirstInstalled({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                            QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                            QStringLiteral("Arimo"), QStringLiteral("DejaVu Sans")}));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(8);
    return font;
}

}  // namespace lodeforge
