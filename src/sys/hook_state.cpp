#include "sys/hook_state.h"

#include "sys/desktop_links.h"

#include <mutex>

namespace orvi::sys {

namespace {

// The longest gap between the two releases of a double tap, in event-clock milliseconds.
constexpr std::uint32_t max_tap_gap_ms = 400;

struct SharedHookState {
    std::mutex mutex;
    HookState state;
};

SharedHookState& shared_hook_state() {
    static SharedHookState shared;
    return shared;
}

} // namespace

bool keyboard_hook_proc(HookState& state, const KeyEvent& event) {
    if (event.key == KeyKind::Other) {
        if (event.motion == KeyMotion::Down) {
            state.ctrl_clean = false;
            state.last_tap_time = 0;
        }
        return false;
    }
    if (event.motion == KeyMotion::Down) {
        // Auto-repeat, or the other Ctrl key while one is held, changes nothing.
        if (!state.ctrl_down) {
            state.ctrl_down = true;
            state.ctrl_clean = true;
        }
        return false;
    }
    if (state.ctrl_down && state.ctrl_clean) {
        // Unsigned subtraction keeps the gap right across the clock's wrap.
        std::uint32_t gap = event.time_ms - state.last_tap_time;
        if (state.last_tap_time != 0 && gap <= max_tap_gap_ms) {
            state.last_tap_time = 0;
            state.ctrl_down = false;
            return true;
        }
        state.last_tap_time = event.time_ms;
    }
    state.ctrl_down = false;
    return false;
}

void keyboard_hook_event(const KeyEvent& event) {
    bool wake = false;
    {
        auto& shared = shared_hook_state();
        std::lock_guard lock(shared.mutex);
        wake = keyboard_hook_proc(shared.state, event);
    }
    if (!wake)
        return;
    if (auto* link = wake_link(); link && *link)
        (*link)();
}

} // namespace orvi::sys
