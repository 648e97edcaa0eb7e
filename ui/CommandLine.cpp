#include "ui/CommandLine.h"

#include <QCommandLineParser>
#include <QFileInfo>

#include "common/Version.h"
#include "ui/Editor.h"
#include "ui/ErrorHandler.h"

namespace lodeforge {

TEditorCommandLine ParseCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, {});
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")}, {});
    parser.addOption(help);
    parser.addOption(version);
    const bool parsed = parser.parse(arguments);

    TEditorCommandLine line;
    if (parser.isSet(help)) {
        line.Request = TEditorCommandLine::TRequest::Help;
    } else if (parser.isSet(version)) {
        line.Request = TEditorCommandLine::TRequest::Version;
    } else if (!parsed) {
        line.Request = TEditorCommandLine::TRequest::UsageError;
        line.Problem = parser.errorText();
    } else if (parser.positionalArguments().size() > 1) {
        line.Request = TEditorCommandLine::TRequest::UsageError;
        line.Problem = QStringLiteral("expects at most one FILE");
    } else if (!parser.positionalArguments().isEmpty()) {
        line.File = QFileInfo(parser.positionalArguments().constFirst()).absoluteFilePath();
    }
    return line;
}

QString CommandLineHelp() {
    return QStringLiteral(
        "Usage: lodeforge [FILE]\n"
        "       lodeforge --help | --version\n"
        "\n"
        "Vantrel Lodeforge, the level editor for the cave game Brinehold. Opens the map file\n"
        "FILE at start when it is given.\n"
        "\n"
        "Options:\n"
        "  -h, --help      show this help\n"
        "  -v, --version   show the version\n"
        "\n"
        "Qt's own options, such as -platform, are accepted as well.\n");
}

QString VersionLine() {
    return QStringLiteral("lodeforge " LODEFORGE_VERSION);
}

void OpenMapAtStart(TBrineholdEditor& editor, const QString& file) {
    bool loaded = false;
    RunCommand([&] {
        editor.LoadMap(file);
        loaded = true;
    });
    if (!loaded) {
        editor.NewLevel();
    }
}

}  // namespace lodeforge
