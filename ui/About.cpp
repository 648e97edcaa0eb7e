/*
 * Builds the About text and shows it in a modal message box, with the version numbers filled in
 * from compile-time strings.
 */
#include "ui/About.h"

#include <QMessageBox>

#include "common/Version.h"
#include "ui/ErrorHandler.h"

namespace lodeforge {

// The two-argument arg() fills %1 and %2 in one pass, so a percent sign inside the first value is
// never taken for a marker. QT_VERSION_STR names the Qt of the build's headers, not the library
// loaded at run time.
QString AboutText() {
    return QStringLiteral(
               "Vantrel Lodeforge %1\n"
               "The level editor for Brinehold, a side-view cave game.\n"
               "\n"
               "Licensed under the MIT (Expat) licence: free to use, copy, change and pass "
               "on, without any warranty. The full terms are in the file LICENSE of the "
               "source and in /usr/share/doc/vantrel-lodeforge/copyright.\n"
               "\n"
               "The tile, terrain and background pictures and the icon are drawn for this "
               "project by its own tools/draw_pictures.py.\n"
               "\n"
               "Built with Qt %2.")
        .arg(QStringLiteral(LODEFORGE_VERSION), QStringLiteral(QT_VERSION_STR));
}

void ShowAbout(QWidget* owner) {
    QMessageBox::about(owner, QStringLiteral("About %1").arg(ApplicationTitle), AboutText());
}

}  // namespace lodeforge
