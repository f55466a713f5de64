#pragma once
// Layout helpers for panels: exact vertical space, rows whose items are centred vertically,
// items placed from the right end of a row, and text centred across the available width.
//
//   ui::space(6);                               // 6 points, on top of nothing else
//   {
//       ui::Row row(28, 3);                     // at least 28 high, 3 points between items
//       row.item(26);  paint_logo();            // each item says its height first
//       row.item(ui::button_size("Thêm").y);  ImGui::Button("Thêm");
//       row.item_right(w, h);  pin_button();    // flush with the row's right end
//   }
//   ui::centered_text("Chưa có ghi chú nào", ui::secondary_text);

#include "ui/frames.h"

#include <imgui.h>

#include <string_view>

namespace orvi::ui {

// Moves the cursor down by exactly n points (no extra item spacing).
void space(float n);

// The width left on the current line inside the current window or frame.
float available_width();

// Makes the current group (or frame) as wide as the available width.
void take_available_width();

// The size of a button showing `label` with the current font and frame padding.
ImVec2 button_size(std::string_view label);

// A compact button (4 points of side padding, none above or below), such as a row's "✕", in the
// theme's button look (ui/widgets.h).
bool small_button(const char *label);
float small_button_width(const char *label);
float small_button_height();

// Scrolls the current window once so that the item just drawn (a block the user must read now:
// a code to compare, an error) is wholly in view. `slot` names the block within the window and
// `key` what it shows: the scroll happens when the block appears or starts to show something
// new, not again while it stays the same, so the user can still scroll away from it.
void keep_in_view(const char *slot, ImGuiID key);

// A horizontal row whose items are centred on the row's middle line.
class Row {
public:
    explicit Row(float min_height, float spacing = -1);
    ~Row();
    Row(const Row &) = delete;
    Row &operator=(const Row &) = delete;

    // Places the cursor for the next item, `height` points high, after the previous one.
    void item(float height);
    // Places the cursor for an item of `width` × `height` that ends at the row's right edge.
    void item_right(float width, float height);
    // Extra room before the next item, and the spacing from then on.
    void add_space(float n) { m_extra += n; }
    void set_spacing(float spacing) { m_spacing = spacing; }
    float height() const { return m_height; }

private:
    float m_top = 0, m_height = 0, m_spacing = 0, m_right = 0, m_extra = 0;
    bool m_first = true;
};

// Text centred horizontally in the available width (a top-down, centred layout).
void centered_text(std::string_view text, Color color);

// Text in a colour; `wrap` breaks it at the available width.
void colored_text(std::string_view text, Color color, bool wrap = false);

} // namespace orvi::ui
