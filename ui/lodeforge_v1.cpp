#include <fontconfig/fontconfig.h>
#include <QDBusConnection>
#include <QGuiApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "mapio/EarlierVersions.h"
#include "mapio/SaveMap.h"
#include "ui/CommandLine.h"
#include "ui/Editor.h"
#include "ui/ErrorHandler.h"

namespace {

// The arguments as the system's bytes: a file name on the command line is opened as given.
std::vector<std::string> ArgumentsOf(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

// Why the window cannot be shown, in one line, when Qt finds no display to show it on.
std::string NoDisplayLine() {
    const char* const platform = std::getenv("QT_QPA_PLATFORM");
    const char* const x11 = std::getenv("DISPLAY");
    const char* const wayland = std::getenv("WAYLAND_DISPLAY");
    const auto set = [](const char* value) { return value != nullptr && *value != '\0'; };
    if (set(platform)) {
        return std::string("lodeforge: Cannot show the window: the display platform \"") +
               platform + "\" could not be started.";
    }
    if (!set(x11) && !set(wayland)) {
        return "lodeforge: Cannot show the window: no display was found (neither DISPLAY nor "
               "WAYLAND_DISPLAY is set).";
    }
    return std::string("lodeforge: Cannot show the window: the display \"") +
           (set(wayland) ? wayland : x11) + "\" could not be reached.";
}

// While the application connects to the display, Qt's messages are held back: where it finds
// none it reports in several lines and ends the program with SIGABRT. That becomes one line on
// standard error and exit status 1; once connected, the messages held back are passed on.
struct TStartMessages {
    static inline std::vector<std::pair<QtMsgType, QString>> Held;
    static inline QtMessageHandler Previous = nullptr;

    static void Hold(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (type == QtFatalMsg) {
            std::fputs((NoDisplayLine() + "\n").c_str(), stderr);
            std::fflush(stderr);
            std::_Exit(1);
        }
        Held.emplace_back(type, text);
        static_cast<void>(context);
    }

    TStartMessages() { Previous = qInstallMessageHandler(Hold); }
    ~TStartMessages() {
        qInstallMessageHandler(Previous);
        for (const auto& [type, text] : Held) {
            switch (type) {
                case QtDebugMsg:
                    qDebug("%s", qPrintable(text));
                    break;
                case QtInfoMsg:
                    qInfo("%s", qPrintable(text));
                    break;
                case QtWarningMsg:
                    qWarning("%s", qPrintable(text));
                    break;
                default:
                    qCritical("%s", qPrintable(text));
                    break;
            }
        }
        Held.clear();
    }
};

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
    std::unique_ptr<lodeforge::TApplication> started;
    {
        const TStartMessages held;
        started = std::make_unique<lodeforge::TApplication>(argc, argv);
    }
    lodeforge::TApplication& application = *started;
    fontconfig.join();
    // The application has taken its own options out of the arguments by now.
    const lodeforge::TEditorCommandLine line = lodeforge::ParseCommandLine(ArgumentsOf(argc, argv));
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
    // Each map a save replaces is kept first among the earlier versions; the window says so
    // when one cannot be.
    editor->BackUpOldFile = lodeforge::EarlierVersionsBackUp().BackUp;
    editor->show();
    if (!line.File.empty()) {
        // Once the loop runs, so that an error box stands over the shown window.
        QTimer::singleShot(0, editor.get(),
                           [&editor, &line] { lodeforge::OpenMapAtStart(*editor, line.File); });
    }
    return application.exec();
}
