#include "ui/input_queue.h"

#include <bitset>

namespace orvi::ui {

namespace {

bool valid_key(int code) {
    return code >= 0 && code < InputQueue::key_count;
}
bool valid_button(int code) {
    return code >= 0 && code < InputQueue::button_count;
}

} // namespace

void InputQueue::push(const InputEvent& event) {
    if (event.kind == InputEvent::Kind::key && !valid_key(event.code))
        return;
    if (event.kind == InputEvent::Kind::button && !valid_button(event.code))
        return;
    m_events.push_back(event);
}

bool InputQueue::button_down(int button) const {
    return valid_button(button) && m_buttons[button];
}

std::vector<InputEvent> InputQueue::take_frame() {
    std::vector<InputEvent> frame;
    // What this frame has changed so far.
    std::bitset<key_count> keys_changed;
    std::bitset<button_count> buttons_changed;
    bool plain_key_changed = false; // a key other than a modifier
    bool typed = false, moved = false, wheeled = false;
    while (!m_events.empty()) {
        const InputEvent& e = m_events.front();
        bool take = true;
        switch (e.kind) {
        case InputEvent::Kind::key:
            if (m_keys[e.code] == e.down)
                break; // a repeat or a stray release: nothing to hand on
            if (keys_changed[e.code] || buttons_changed.any() || (e.modifier && plain_key_changed)) {
                take = false;
                break;
            }
            m_keys[e.code] = e.down;
            keys_changed.set(e.code);
            plain_key_changed = plain_key_changed || !e.modifier;
            frame.push_back(e);
            break;
        case InputEvent::Kind::character:
            if (plain_key_changed || buttons_changed.any() || moved || wheeled) {
                take = false;
                break;
            }
            typed = true;
            frame.push_back(e);
            break;
        case InputEvent::Kind::button:
            if (m_buttons[e.code] == e.down)
                break;
            if (buttons_changed[e.code] || wheeled) {
                take = false;
                break;
            }
            m_buttons[e.code] = e.down;
            buttons_changed.set(e.code);
            break;
        case InputEvent::Kind::pointer:
            if (m_pointer && m_pointer->x == e.x && m_pointer->y == e.y)
                break;
            if (buttons_changed.any() || keys_changed.any() || typed || wheeled) {
                take = false;
                break;
            }
            m_pointer = PointerPosition{e.x, e.y};
            moved = true;
            break;
        case InputEvent::Kind::wheel:
            if (moved || buttons_changed.any()) {
                take = false;
                break;
            }
            wheeled = true;
            frame.push_back(e);
            break;
        }
        if (!take)
            break;
        m_events.pop_front();
    }
    return frame;
}

} // namespace orvi::ui
