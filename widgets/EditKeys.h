#pragma once

#include <QKeyEvent>

namespace lodeforge {

// Ctrl+letter keys belong to the window's menu commands, not to a text field.
inline bool IsWindowShortcut(const QKeyEvent* key) {
    return (key->modifiers() & Qt::ControlModifier) && key->key() >= Qt::Key_A &&
           key->key() <= Qt::Key_Z;
}

// Whether the key would put its text into a line edit.
inline bool InsertsText(const QKeyEvent* key) {
    const QString text = key->text();
    return !text.isEmpty() && text.at(0).isPrint() &&
           !(key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
}

}  // namespace lodeforge
