#include "ui/FormFont.h"

#include <QStringList>

namespace lodeforge {

QFont FormFont() {
    QFont font;
    // Arial's metrics (Liberation Sans, Arimo) are close to the designed face's; DejaVu Sans,
    // wider, still fits at this size and is the face Debian always has.
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                      QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("Arimo"), QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(8);
    return font;
}

}  // namespace lodeforge
