/*
 * Has screen readers speak short messages by way of an accessible notification that has no widget.
 * Each window gets one announcer, made on first use and owned by the window. Say stores the text
 * and queues SayNow, which publishes it by sending accessibility events for the notification
 * object, itself created only when first needed.
 */
#include "widgets/Announcer.h"

#include <QAccessible>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace lodeforge {

namespace {

// The notification: no widget of its own, a child of its window as the tools see it.
class TAnnouncementAccessible : public QAccessibleInterface {
  public:
    explicit TAnnouncementAccessible(TAnnouncer& announcer, QWidget& window)
        : FAnnouncer(&announcer), FWindow(&window) {}

    bool isValid() const override { return FAnnouncer && FWindow; }
    // There is no QObject behind the notification, so it is registered by hand and found again by
    // its id.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return FWindow ? FWindow->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        return FWindow ? QAccessible::queryAccessibleInterface(FWindow.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text kind) const override {
        return kind == QAccessible::Name && FAnnouncer ? FAnnouncer->Said() : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override { return {}; }
    QAccessible::Role role() const override { return QAccessible::Notification; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.invalid = !isValid();
        state.readOnly = true;
        return state;
    }

  private:
    // Both pointers turn null when their object is destroyed, after which isValid reports false
    // instead of touching it.
    QPointer<TAnnouncer> FAnnouncer;
    QPointer<QWidget> FWindow;
};

}  // namespace

TAnnouncer& TAnnouncer::Of(QWidget& widget) {
    QWidget& window = *widget.window();
    for (QObject* child : window.children()) {
        if (auto* announcer = qobject_cast<TAnnouncer*>(child)) {
            return *announcer;
        }
    }
    // The new announcer becomes a child of the window, so the next call finds it in the loop
    // above.
    return *new TAnnouncer(window);
}

TAnnouncer::TAnnouncer(QWidget& window) : QObject(&window), FWindow(window) {}

TAnnouncer::~TAnnouncer() {
    // An id of 0 means nothing was ever registered.
    if (FId != 0) {
        QAccessible::deleteAccessibleInterface(FId);
    }
}

QAccessibleInterface* TAnnouncer::Interface() const {
    if (FId == 0) {
        auto* self = const_cast<TAnnouncer*>(this);
        self->FId = QAccessible::registerAccessibleInterface(
            new TAnnouncementAccessible(*self, self->FWindow));
    }
    return QAccessible::accessibleInterface(FId);
}

void TAnnouncer::Say(const QString& text) {
    if (text.isEmpty()) {
        return;
    }
    // A text still pending means a timer is already set. Say("A") then Say("B") before the event
    // loop runs gives one announcement, "B".
    const bool queued = !FPending.isEmpty();
    FPending = text;
    if (!queued) {
        QTimer::singleShot(0, this, &TAnnouncer::SayNow);
    }
}

void TAnnouncer::SayNow() {
    FSaid = FPending;
    // Emptied before the events go out, so a Say made during their delivery sets a new timer.
    FPending.clear();
    ++FCount;
    // A notification that shows is read out; the same one shown again is read again.
    QAccessibleInterface* notification = Interface();
    QAccessibleEvent name(notification, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&name);
    QAccessibleEvent shown(notification, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}

}  // namespace lodeforge
