/*
 * Turns a page's marks into PDF drawing operators. Positions arrive normalised to the displayed
 * page and are mapped back to user space; text also needs a matrix, since its glyphs must turn as
 * well as its origin. Marks are written in the order given, so later ones paint over earlier ones.
 * Encoding text fills the caller's glyph map as a side effect, and two flags tell which resources
 * the content names.
 */
#include "pdfedit/mark_content.h"

#include "pdfedit/pdf_number.h"

#include <fmt/format.h>

namespace orvi {

namespace {

constexpr float line_step = 1.25f;

struct TextMatrix {
    float a, b, c, d;
};

// The text turns with the page, so it reads upright where the page is displayed.
TextMatrix text_matrix(int rotation) {
    // At 90 the text's x axis becomes (0, 1): it runs up user space, which a page turned clockwise
    // shows as left to right.
    switch (rotation) {
    case 90:
        return {0, 1, -1, 0};
    case 180:
        return {-1, 0, 0, -1};
    case 270:
        return {0, -1, 1, 0};
    default:
        return {1, 0, 0, 1};
    }
}

void append_point(std::string& out, PdfPoint p, const char* op) {
    out += fmt::format("{} {} {}\n", pdf_number(p.x), pdf_number(p.y), op);
}

} // namespace

std::vector<std::string_view> typed_text_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (end != std::string_view::npos && line.ends_with('\r'))
            line.remove_suffix(1);
        lines.push_back(line);
        // With no line feed left, end + 1 would wrap to 0 and the loop would never finish.
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

PageMarkContent page_mark_content(std::span<const Annotation> marks, const PdfBox& box, int rotation,
                                  const TextFont* font, GlyphMap& glyphs) {
    PageMarkContent page;
    std::string& out = page.content;
    // The leading Q restores a state that the content before this must have saved with q.
    out = "Q q\n";
    auto map = [&](float u, float v) { return map_rotated_point(box, rotation, u, v); };
    const float displayed_height = rotation == 90 || rotation == 270 ? box.x1 - box.x0 : box.y1 - box.y0;
    for (const Annotation& mark : marks) {
        if (const auto* pen = std::get_if<Annotation::Pen>(&mark.mark)) {
            if (pen->points.size() < 2)
                continue;
            out += fmt::format("{} RG {} w 1 J 1 j\n", pdf_rgb(pen->color), pdf_number(pen->width));
            for (std::size_t i = 0; i < pen->points.size(); ++i)
                append_point(out, map(pen->points[i].x, pen->points[i].y), i == 0 ? "m" : "l");
            out += "S\n";
        } else if (const auto* hl = std::get_if<Annotation::Highlight>(&mark.mark)) {
            // q and Q keep the highlight's graphics state from reaching the marks after it.
            out += fmt::format("q {} gs {} rg\n", highlight_state_resource, pdf_rgb(hl->color));
            append_point(out, map(hl->x0, hl->y0), "m");
            append_point(out, map(hl->x1, hl->y0), "l");
            append_point(out, map(hl->x1, hl->y1), "l");
            append_point(out, map(hl->x0, hl->y1), "l");
            out += "h f Q\n";
            page.uses_highlight = true;
        } else if (const auto* text = std::get_if<Annotation::TypedText>(&mark.mark)) {
            if (!font)
                continue;
            TextMatrix m = text_matrix(rotation);
            std::vector<std::string_view> lines = typed_text_lines(text->text);
            for (std::size_t k = 0; k < lines.size(); ++k) {
                float v = text->y + (font->ascent * text->size + static_cast<float>(k) * line_step * text->size) /
                                        displayed_height;
                PdfPoint at = map(text->x, v);
                out += fmt::format("BT {} {} Tf {} rg {} {} {} {} {} {} Tm <{}> Tj ET\n", mark_font_resource,
                                   pdf_number(text->size), pdf_rgb(text->color), pdf_number(m.a), pdf_number(m.b),
                                   pdf_number(m.c), pdf_number(m.d), pdf_number(at.x), pdf_number(at.y),
                                   encode_text_line(*font, lines[k], glyphs));
            }
            page.uses_font = true;
        }
    }
    out += "Q\n";
    return page;
}

} // namespace orvi
