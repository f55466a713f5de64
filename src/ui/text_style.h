#pragma once
// Text styles and font families for panels: every panel selects its text through these.
//
//   ui::push_font(ui::Family::Bold, 15.0f);  ImGui::TextUnformatted("Tài liệu");  ui::pop_font();
//   ui::push_text_style(ui::TextStyle::Small); …; ui::pop_font();

#include <cstdint>

struct ImFont;

namespace orvi::ui {

// TypedText is the face that typed text in an edited PDF is set in, and its sizes are em sizes as
// in a PDF (the others' are the toolkit's: ascent plus descent), so that what the viewer shows is
// what the copy will hold.
enum class Family : std::uint8_t { Proportional, Bold, TypedText };
enum class TextStyle : std::uint8_t { Small, Body, Button, Heading, Monospace };

// Family and size (points) of a text style: small 11, body 13.5, button 13, heading bold 18, monospace 13.
struct FontSpec {
    Family family;
    float size;
};
FontSpec text_style_font(TextStyle style);

// Makes the font of `family` at `size` points current until the matching pop_font(). Any size
// works: the nearest bigger baked size (baked_font_sizes, fonts.h) is scaled to it. Without
// installed fonts the context's default font stands in.
void push_font(Family family, float size);
void push_text_style(TextStyle style);
void pop_font();

// For ImDrawList::AddText(font, size, …): the font to pass for `family` at `size` points, with
// its size scale in `*scale` (may be null). Null only when the context has no font at all.
ImFont* font_for(Family family, float size, float* scale = nullptr);

} // namespace orvi::ui
