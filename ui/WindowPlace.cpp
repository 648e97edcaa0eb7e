/*
 * Places windows by clamping: the inner std::min pulls the far edge into the available area, then
 * std::max pins the near edge, so an oversized window overhangs at the right or bottom.
 */
#include "ui/WindowPlace.h"

#include <algorithm>

namespace lodeforge {

QPoint WindowPlaceOn(const QSize& frame, const QRect& screen, const QRect& available) {
    const QPoint designed = screen.topLeft() + DesignedWindowPlace;
    const int left =
        std::max(available.left(),
                 std::min(designed.x(), available.left() + available.width() - frame.width()));
    const int top =
        std::max(available.top(),
                 std::min(designed.y(), available.top() + available.height() - frame.height()));
    return {left, top};
}

QPoint BesideWindowPlace(const QSize& frame, const QRect& main, const QRect& available, int gap) {
    const int areaRight = available.left() + available.width();  // one past the last column
    int left = main.left() + main.width() + gap;
    // With an area from 0 to 1920, main at 1000 and 800 wide, gap 10 and frame width 300, 1810 +
    // 300 exceeds 1920, so left becomes 1000 - 10 - 300 = 690.
    if (left + frame.width() > areaRight) {
        left = main.left() - gap - frame.width();
        if (left < available.left()) {
            left = std::max(available.left(), areaRight - frame.width());
        }
    }
    const int top =
        std::max(available.top(),
                 std::min(main.top(), available.top() + available.height() - frame.height()));
    return {left, top};
}

}  // namespace lodeforge
