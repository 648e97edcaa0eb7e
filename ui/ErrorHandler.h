#pragma once

#include <QApplication>
#include <QString>
#include <functional>

namespace lodeforge {

// The application's title: it captions the main window and every message box.
inline const QString ApplicationTitle = QStringLiteral("Vantrel Lodeforge");

// A message as the error box shows it: a full stop is added when the last character's code
// lies above that of the full stop.
QString MessageWithFullStop(const QString& message);

// The one place where a failed command is reported: a message box captioned with the
// application's title, an error icon and an OK button. The program then goes on.
void ShowError(const QString& message);

// Runs a command, turning any exception that escapes it into ShowError. Every handler of the
// editor's windows runs through here, so no exception ever crosses Qt's event loop.
void RunCommand(const std::function<void()>& command);

// Wraps a handler for connecting to a signal: `connect(button, &QPushButton::clicked,
// Guarded([this] { btnClearClick(); }))`.
template <typename Handler>
auto Guarded(Handler handler) {
    return [handler](auto&&...) { RunCommand(handler); };
}

// The application object. Should an exception still reach the event loop (from a handler not
// wrapped above), it is reported the same way instead of ending the program.
class TApplication : public QApplication {
  public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace lodeforge
