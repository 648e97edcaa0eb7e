#pragma once

#include <QFont>

namespace lodeforge {

// The font the editor's windows are laid out for: "MS Sans Serif" at 8 points. Where that face
// is missing, the nearest sans-serif faces at the same size stand in; each is narrow enough
// that every caption fits the place designed for it.
QFont FormFont();

}  // namespace lodeforge
