#include <fontconfig/fontconfig.h>
#include <QDBusConnection>
#include <QGuiApplication>
#include <QTimer>
#include <cstdio>
#include <exception>
#include <memory>
#include <thread>

#include "ui/CommandLine.h"
#include "ui/Editor.h"
#include "ui/ErrorHandler.h"

namespace {

QStringList ArgumentsOf(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    return arguments;
}

// Answers --help and --version; any other request is the editor's.
bool Answered(const lodeforge::TEditorCommandLine& line) {
    using TRequest = lodeforge::TEditorCommandLine::TRequest;
    if (line.Request == TRequest::Help) {
        std::fputs(qPrintable(lodeforge::CommandLineHelp()), stdout);
        return true;
    }
    if (line.Request == TRequest::Version) {
        std::fputs(qPrintable(lodeforge::VersionLine() + u'\n'), stdout);
        return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    // --help and --version are answered before the application object exists: they need no
    // display and show no window.
    if (Answered(lodeforge::ParseCommandLine(ArgumentsOf(argc, argv)))) {
        return 0;
    }
    // fontconfig reads its configuration and font caches when the window first lays out text,
    // some milliseconds; it needs no display, so it does that on a thread of its own while the
    // application connects to the display (Qt's own FcInit then finds it done).
    std::jthread fontconfig([] { FcInit(); });
    lodeforge::TApplication application(argc, argv);
    fontconfig.join();
    // The application has taken its own options out of the arguments by now.
    const lodeforge::TEditorCommandLine line =
        lodeforge::ParseCommandLine(QCoreApplication::arguments());
    if (line.Request == lodeforge::TEditorCommandLine::TRequest::UsageError) {
        std::fputs(
            qPrintable(
                QStringLiteral("lodeforge: %1\nTry \"lodeforge --help\".\n").arg(line.Problem)),
            stderr);
        return 2;
    }
    if (Answered(line)) {
        return 0;
    }
    // On a desktop (not on the offscreen or minimal platform) the menu bar asks the session bus
    // whether the desktop shows the programs' menus itself. Reaching the bus is slow (where none
    // runs, starting one is tried first), so the connection is made on a thread of its own while
    // the window is built (the menu bar is built last).
    std::jthread sessionBus;
    const QString platform = QGuiApplication::platformName();
    if (platform != QLatin1String("offscreen") && platform != QLatin1String("minimal")) {
        sessionBus = std::jthread([] { QDBusConnection::sessionBus(); });
    }
    std::unique_ptr<lodeforge::TBrineholdEditor> editor;
    try {
        editor = std::make_unique<lodeforge::TBrineholdEditor>();
    } catch (const std::exception& error) {
        // Only a broken installation gets here (a picture missing from the build).
        lodeforge::ShowError(QString::fromStdString(error.what()));
        return 1;
    }
    editor->show();
    if (!line.File.isEmpty()) {
        // Once the loop runs, so that an error box stands over the shown window.
        QTimer::singleShot(0, editor.get(),
                           [&editor, &line] { lodeforge::OpenMapAtStart(*editor, line.File); });
    }
    return application.exec();
}
