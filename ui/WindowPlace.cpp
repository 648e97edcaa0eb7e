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

}  // namespace lodeforge
