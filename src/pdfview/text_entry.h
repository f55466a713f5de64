#pragma once
// The floating box where typed text is written before it is placed on the page.

#include <optional>
#include <string>

namespace orvi {

struct TextEntryResult {
    std::optional<std::string> commit; // the text to place ("Đặt chữ" or Ctrl+Enter)
    bool cancel = false;               // "Huỷ" or Escape
};

// A multi-line field bound to `text`, 260 points wide, in the text's size at `zoom` (kept between
// 11 and 40 points), holding the keyboard focus; below it "Đặt chữ" and "Huỷ".
TextEntryResult text_entry(std::string& text, float text_size, float zoom);

// The two buttons, and the keys that stand for them this frame.
TextEntryResult text_entry_buttons(const std::string& text);

} // namespace orvi
