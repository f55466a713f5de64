/*
 * Draws a media symbol centred on a point, as text when the font covers it and otherwise as filled
 * triangles, bars and a circle. The font test picks one path for the whole string, so a call never
 * mixes the two. Each shape takes its measures from the font size and its place from the same
 * centre, which keeps the layout independent of the path taken. A string the font doesn't cover
 * draws nothing unless it is exactly one of the symbols known here.
 */
#include "now_ui/media_glyph.h"

#include "base/utf8.h"

namespace orvi {

namespace {

void triangle_right(ImDrawList *p, ImVec2 c, float h, ImU32 col) {
    p->AddTriangleFilled(ImVec2(c.x - h * 0.45f, c.y - h * 0.5f), ImVec2(c.x + h * 0.5f, c.y),
                         ImVec2(c.x - h * 0.45f, c.y + h * 0.5f), col);
}

void triangle_left(ImDrawList *p, ImVec2 c, float h, ImU32 col) {
    p->AddTriangleFilled(ImVec2(c.x + h * 0.45f, c.y - h * 0.5f), ImVec2(c.x + h * 0.45f, c.y + h * 0.5f),
                         ImVec2(c.x - h * 0.5f, c.y), col);
}

void bar(ImDrawList *p, float x, ImVec2 c, float h, float w, ImU32 col) {
    p->AddRectFilled(ImVec2(x, c.y - h * 0.5f), ImVec2(x + w, c.y + h * 0.5f), col);
}

void paint_shape(ImDrawList *p, float size, ImVec2 c, char32_t symbol, ImU32 col) {
    float h = size * 0.6f; // about the cap height of a symbol at this size
    float w = size * 0.13f;
    switch (symbol) {
    case U'\u25B6': // ▶
        triangle_right(p, c, h, col);
        break;
    case U'\u23F8': // ⏸
        // The two bars mirror each other around the centre: they run from -1.8w to -0.5w and from
        // 0.5w to 1.8w, so the gap is w, about 2.1 points at size 16.
        bar(p, c.x - w * 1.8f, c, h, w * 1.3f, col);
        bar(p, c.x + w * 0.5f, c, h, w * 1.3f, col);
        break;
    case U'\u23ED': // ⏭
        triangle_right(p, ImVec2(c.x - h * 0.45f, c.y), h * 0.9f, col);
        // The tip lands at 0.05h + 0.9h * 0.5 = 0.5h, exactly where the bar begins, so the second
        // triangle and the bar touch.
        triangle_right(p, ImVec2(c.x + h * 0.05f, c.y), h * 0.9f, col);
        bar(p, c.x + h * 0.5f, c, h * 0.9f, w, col);
        break;
    case U'\u23EE': // ⏮
        bar(p, c.x - h * 0.5f - w, c, h * 0.9f, w, col);
        triangle_left(p, ImVec2(c.x - h * 0.05f, c.y), h * 0.9f, col);
        triangle_left(p, ImVec2(c.x + h * 0.45f, c.y), h * 0.9f, col);
        break;
    case U'\u266A': { // ♪: a note head with a stem and a flag
        float r = size * 0.17f;
        ImVec2 head(c.x - r * 0.6f, c.y + size * 0.22f);
        p->AddCircleFilled(head, r, col, 16);
        float stem_x = head.x + r * 0.8f;
        float top = c.y - size * 0.35f;
        // The stem ends at the height of the head's centre, so it overlaps the circle and no gap
        // shows between them.
        p->AddRectFilled(ImVec2(stem_x, top), ImVec2(stem_x + size * 0.07f, head.y), col);
        p->AddTriangleFilled(ImVec2(stem_x, top), ImVec2(stem_x + size * 0.3f, top + size * 0.18f),
                             ImVec2(stem_x, top + size * 0.24f), col);
        break;
    }
    default:
        break;
    }
}

} // namespace

bool font_has_glyphs(const ImFont *font, std::string_view text) {
    if (!font)
        return false;
    // With a font, empty text passes this loop and counts as covered; the caller then draws an
    // empty run.
    for (char32_t c : decode_utf8(text)) {
        // The range test comes before the cast because ImWchar may be 16 bits wide, and a cut-off
        // value could match an unrelated glyph. The lookup without fallback gives null where the
        // normal one would give the replacement glyph.
        if (c > 0xFFFF || !font->FindGlyphNoFallback(static_cast<ImWchar>(c)))
            return false;
    }
    return true;
}

void paint_media_glyph(ImDrawList *painter, ImFont *font, float size, ImVec2 centre, std::string_view glyph,
                       ImU32 color) {
    if (font_has_glyphs(font, glyph)) {
        const char *begin = glyph.data();
        const char *end = begin + glyph.size();
        // A wrap width of 0 turns wrapping off and the huge maximum width cuts nothing, so the
        // extent is that of the whole line.
        ImVec2 extent = font->CalcTextSizeA(size, 1e9f, 0, begin, end);
        ImVec2 at(centre.x - extent.x * 0.5f, centre.y - extent.y * 0.5f);
        painter->AddText(font, size, at, color, begin, end);
        return;
    }
    auto symbols = decode_utf8(glyph);
    if (symbols.size() == 1)
        paint_shape(painter, size, centre, symbols[0], color);
}

} // namespace orvi
