#include "widgets/EditKeys.h"

#include <QAction>
#include <QWidget>

namespace lodeforge {

namespace {

// An action of the window itself or of its menus (popups), not one inside a dialog it owns.
bool BelongsTo(const QAction* action, const QWidget* window) {
    for (const QObject* owner = action->parent(); owner != window; owner = owner->parent()) {
        if (owner == nullptr) {
            return false;
        }
        if (const auto* widget = qobject_cast<const QWidget*>(owner);
            widget != nullptr && widget->isWindow() && widget->windowType() != Qt::Popup) {
            return false;
        }
    }
    return true;
}

}  // namespace

QAction* WindowShortcutFor(const QWidget* widget, const QKeyEvent& key) {
    const QWidget* window = widget->window();
    const QKeySequence pressed(key.keyCombination());
    QList<QAction*> actions = window->actions();
    actions += window->findChildren<QAction*>();
    for (QAction* action : actions) {
        // A widget shortcut (a tool's letter in the grid) is the widget's, not the window's.
        if (action->shortcutContext() != Qt::WidgetShortcut &&
            action->shortcuts().contains(pressed) && BelongsTo(action, window)) {
            return action;
        }
    }
    return nullptr;
}

}  // namespace lodeforge
