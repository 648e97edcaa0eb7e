#pragma once

#include <QKeyEvent>

class QAction;
class QWidget;

namespace lodeforge {

// The shortcuts of a window belong to the window, not to the field that has the focus: the
// action of `widget`'s window whose shortcut `key` is, or nullptr. Disabled actions count too,
// so that their keys reach no field either. Actions of other windows (a dialog the window owns)
// do not, nor do widget shortcuts, which belong to their widget.
QAction* WindowShortcutFor(const QWidget* widget, const QKeyEvent& key);

// Whether the key would put its text into a line edit.
inline bool InsertsText(const QKeyEvent* key) {
    const QString text = key->text();
    return !text.isEmpty() && text.at(0).isPrint() &&
           !(key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
}

}  // namespace lodeforge
