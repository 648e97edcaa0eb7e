#pragma once

#include <QObject>
#include <QString>

class QAccessibleInterface;
class QWidget;

namespace lodeforge {

// What a window says to assistive tools of a change that no move of the keyboard focus tells
// of: a placed tile, an undone change, a notice. A screen reader (Orca through AT-SPI) hears it
// once, as a notification shown anew with the text as its name, whatever has the focus and
// without any setting of its own. Each window has one, made on first use; several things said
// in one turn of the event loop are said as the last of them, once that turn is over (a change
// and the notice it ends with, for example, are one announcement).
class TAnnouncer : public QObject {
    Q_OBJECT
  public:
    // The announcer of `widget`'s window.
    static TAnnouncer& Of(QWidget& widget);

    ~TAnnouncer() override;

    // Says `text` once the current turn of the event loop is over. An empty text says nothing.
    void Say(const QString& text);
    // What was said last (the notification's name), and how many times something was said.
    const QString& Said() const { return FSaid; }
    int Count() const { return FCount; }
    // The notification as assistive tools see it.
    QAccessibleInterface* Interface() const;

  private:
    explicit TAnnouncer(QWidget& window);
    void SayNow();

    QWidget& FWindow;
    QString FPending;
    QString FSaid;
    int FCount = 0;
    unsigned FId = 0;  // QAccessible::Id of the notification, registered on first use
};

}  // namespace lodeforge
