/*
 * An atomic exchange yields the previous state, so an unchanged check returns false without a
 * repaint.
 */
#include "sys/fullscreen.h"

namespace orvi::sys {

bool store_fullscreen(std::atomic<bool>& fullscreen, bool now, const std::function<void()>& repaint) {
    bool before = fullscreen.exchange(now);
    if (before == now)
        return false;
    if (repaint)
        repaint();
    return true;
}

} // namespace orvi::sys
