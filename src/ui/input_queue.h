#pragma once
// The window's input events between the window system and the toolkit's frames.
//
// The toolkit reads key and button state once a frame: a press and release that both arrive
// between two frames would never be seen, so a quick tap or click would be lost. The events wait
// here in the order they came, and each frame takes the longest run of them in which every key
// and every button changes at most once; the rest waits for the next frame. Within a frame the
// toolkit reads typed characters before key presses and the modifiers once, so a character that
// follows a key change waits for the next frame too, and so does a modifier change that follows
// another key's change (Return pressed, then Ctrl released: Ctrl+Return must be seen); the pointer
// stays where it was while a button changed.

#include <array>
#include <cstddef>
#include <deque>
#include <optional>
#include <vector>

namespace orvi::ui {

struct InputEvent {
    enum class Kind { key, character, button, pointer, wheel };
    Kind kind = Kind::key;
    int code = 0;      // key: the window system's key code; button: its index; character: code point
    bool down = false; // key and button: pressed (a key's repeat counts as pressed)
    int scancode = 0;  // key: passed on to the toolkit as it came
    int mods = 0;
    bool modifier = false; // key: Shift, Ctrl, Alt or Super
    double x = 0, y = 0; // pointer: position in window coordinates; wheel: horizontal and vertical
};

struct PointerPosition {
    double x = 0, y = 0;
};

class InputQueue {
public:
    static constexpr int key_count = 512;
    static constexpr int button_count = 8;

    void push(const InputEvent& event);
    // The events of the next frame, in order. Events that change nothing (a repeat of a held key, a
    // release of a key that is up) are dropped on the way; buttons and the pointer are handed as
    // state (button_down, pointer) rather than replayed.
    std::vector<InputEvent> take_frame();
    bool waiting() const { return !m_events.empty(); }

    // The state after the events taken so far.
    bool button_down(int button) const;
    std::optional<PointerPosition> pointer() const { return m_pointer; }

private:
    std::deque<InputEvent> m_events;
    std::array<bool, key_count> m_keys{};
    std::array<bool, button_count> m_buttons{};
    std::optional<PointerPosition> m_pointer;
};

} // namespace orvi::ui
