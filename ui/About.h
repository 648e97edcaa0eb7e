#pragma once

#include <QString>

class QWidget;

namespace lodeforge {

// What Help > About says: the program and its version, the licence, where the pictures come
// from.
QString AboutText();

// Shows it in a box over `owner` until the user closes it.
void ShowAbout(QWidget* owner);

}  // namespace lodeforge
