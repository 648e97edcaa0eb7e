#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace lodeforge {

// Where the main window opens: left 465, top 204 of the screen.
inline constexpr QPoint DesignedWindowPlace{465, 204};

// The place a window of outer size `frame` asks for on the screen `screen`, whose area free of
// panels is `available`: the designed place where the window fits whole in that area there,
// otherwise moved up and to the left just far enough that it does; a window larger than the
// area starts at its top left.
QPoint WindowPlaceOn(const QSize& frame, const QRect& screen, const QRect& available);

// Where a tool window of outer size `frame` opens beside the main window's outer rectangle
// `main`, `gap` pixels from it: to its right where the area free of panels `available` has room
// there, otherwise to its left, otherwise at the area's right edge over the main window; its
// top level with the main window's, moved into the area where it would stand outside it.
QPoint BesideWindowPlace(const QSize& frame, const QRect& main, const QRect& available, int gap);

}  // namespace lodeforge
