#include "ui/ErrorHandler.h"

#include <QMainWindow>
#include <QMessageBox>
#include <csignal>
#include <exception>
#include <new>

namespace lodeforge {

QString MessageWithFullStop(const QString& message) {
    if (!message.isEmpty() && message.back().unicode() > u'.') {
        return message + u'.';
    }
    return message;
}

namespace {

// The window the user works in. Right after a dialog closed, none, or the hidden dialog, may
// still count as active (the window system hands the activation back in its own time): then it
// is the main window.
QWidget* WorkingWindow() {
    if (QWidget* active = QApplication::activeWindow(); active != nullptr && active->isVisible()) {
        return active;
    }
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && qobject_cast<QMainWindow*>(window) != nullptr) {
            return window;
        }
    }
    return nullptr;
}

}  // namespace

void ShowError(const QString& message) {
    QWidget* owner = WorkingWindow();
    QMessageBox box(QMessageBox::Critical, ApplicationTitle, MessageWithFullStop(message),
                    QMessageBox::Ok, owner);
    box.exec();
    // Not every window system hands the activation back when the box closes; the window the
    // user was working in takes it again, so its shortcuts keep working.
    if (owner != nullptr) {
        owner->activateWindow();
    }
}

void RunCommand(const std::function<void()>& command) {
    try {
        command();
    } catch (const std::bad_alloc&) {
        ShowError(QStringLiteral("Out of memory"));
    } catch (const std::exception& error) {
        ShowError(QString::fromStdString(error.what()));
    } catch (...) {
        ShowError(QStringLiteral("Unknown error"));
    }
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    // Under a file size limit (ulimit -f) a write past it would end the program, and the level
    // with it; ignored, the write fails and Save reports "File too large" like any other failure.
    std::signal(SIGXFSZ, SIG_IGN);
    // Save writes into a named pipe as into a file; should its reader go away midway, the
    // signal would end the program too: ignored, the write fails with "Broken pipe".
    std::signal(SIGPIPE, SIG_IGN);
    setApplicationName(QStringLiteral("lodeforge"));
    setApplicationDisplayName(ApplicationTitle);
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    bool handled = false;
    RunCommand([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

}  // namespace lodeforge
