#pragma once
// The double-Ctrl detector: two clean taps of a Ctrl key, the second release at most 400 ms after
// the first, with no other key pressed during or between them.

#include <cstdint>

namespace orvi::sys {

struct HookState {
    bool ctrl_down = false;          // a Ctrl key is held
    bool ctrl_clean = false;         // no other key went down since that Ctrl went down
    std::uint32_t last_tap_time = 0; // event time of the last clean Ctrl release; 0: none
};

enum class KeyKind { Ctrl, Other };
enum class KeyMotion { Down, Up };

struct KeyEvent {
    KeyKind key = KeyKind::Other;
    KeyMotion motion = KeyMotion::Down;
    std::uint32_t time_ms = 0; // the keyboard event clock: 32-bit milliseconds that wrap
};

// One event through the detector; true when it completes a double tap.
bool keyboard_hook_proc(HookState& state, const KeyEvent& event);

// The process-wide detector that the keyboard thread feeds: runs `keyboard_hook_proc` on the
// shared state under its lock and, on a double tap, calls the wake link after unlocking.
void keyboard_hook_event(const KeyEvent& event);

} // namespace orvi::sys
