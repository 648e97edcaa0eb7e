#include "ui/CommandLine.h"

#include <QCommandLineParser>
#include <QFileInfo>

#include "ui/Editor.h"
#include "ui/ErrorHandler.h"

namespace lodeforge {

TCommandLine ParseCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, {});
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")}, {});
    parser.addOption(help);
    parser.addOption(version);
    const bool parsed = parser.parse(arguments);

    TCommandLine line;
    if (parser.isSet(help)) {
        line.Request = TCommandLine::TRequest::Help;
    } else if (parser.isSet(version)) {
        line.Request = TCommandLine::TRequest::Version;
    } else if (!parsed) {
        line.Request = TCommandLine::TRequest::UsageError;
        line.Problem = parser.errorText();
    } else if (parser.positionalArguments().size() > 1) {
        line.Request = TCommandLine::TRequest::UsageError;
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
        "FILE at start when it is given; when there is no such file yet, starts a new level\n"
        "that Save writes to FILE.\n"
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
    // A name of no file yet (nor of a link, which may lead nowhere) is a new map, as other
    // editors take it: the first Save makes the file.
    const QFileInfo named(file);
    if (!named.exists() && !named.isSymLink()) {
        editor.NewLevelAs(file);
        return;
    }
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
