#pragma once
// Marks drawn as shapes where the fonts cannot help: ImGui 1.86 holds 16-bit characters only, so
// the pin emoji 📌 (U+1F4CC) and 📍 (U+1F4CD) have no glyph.
//
//   ui::paint_pin_mark(draw_list, ImGui::GetCursorScreenPos() + ImVec2(7, 8), 14, ui::PinMark::Pushpin,
//   color); ImGui::Dummy(ImVec2(14, 16));

#include <imgui.h>

namespace orvi::ui {

enum class PinMark : unsigned char {
    Pushpin, // 📌 a slanted drawing pin: round head, collar, needle
    Round,   // 📍 a round pin standing upright: ball on a needle
};

// Paints the mark centred on `centre`, fitting a square of `size` points, in `color` (the head;
// the needle is drawn in a lighter grey of the same opacity).
void paint_pin_mark(ImDrawList* painter, ImVec2 centre, float size, PinMark mark, ImU32 color);

} // namespace orvi::ui
