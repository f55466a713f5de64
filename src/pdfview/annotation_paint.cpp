/*
 * Turns one stored mark into ImGui draw-list calls, choosing the branch by the alternative its
 * variant holds. Page-normalised positions are mapped linearly into the page's screen rectangle,
 * while pen width and text size are multiplied by the zoom, so both follow the page as it is
 * scaled.
 */
#include "pdfview/annotation_paint.h"

#include "pdfedit/mark_content.h"
#include "pdfview/annotator_rules.h"
#include "ui/text_style.h"

#include <algorithm>
#include <string>
#include <vector>

namespace orvi {

namespace {

// Out of 255, about 35 %, so the page shows through the highlight.
constexpr int highlight_alpha = 90;

ImU32 opaque(const MarkColor& c) { return IM_COL32(c[0], c[1], c[2], 255); }

} // namespace

void paint_annotation(ImVec2 min, ImVec2 max, ImDrawList* painter, float zoom, const Annotation& mark) {
    // With min.x 100 and max.x 500, u = 0.5 lands at x = 300.
    auto at = [&](float u, float v) { return ImVec2(min.x + u * (max.x - min.x), min.y + v * (max.y - min.y)); };
    if (const auto* pen = std::get_if<Annotation::Pen>(&mark.mark)) {
        float thickness = zoom * pen->width;
        if (thickness <= 0 || pen->points.size() < 2)
            return;
        std::vector<ImVec2> points;
        points.reserve(pen->points.size());
        for (const PagePoint& p : pen->points)
            points.push_back(at(p.x, p.y));
        painter->AddPolyline(points.data(), static_cast<int>(points.size()), opaque(pen->color), ImDrawFlags_None,
                             thickness);
    } else if (const auto* hl = std::get_if<Annotation::Highlight>(&mark.mark)) {
        ImVec2 a = at(hl->x0, hl->y0), b = at(hl->x1, hl->y1);
        // The stored corners may come in either order, so they are sorted into top-left and
        // bottom-right.
        painter->AddRectFilled(ImVec2(std::min(a.x, b.x), std::min(a.y, b.y)), ImVec2(std::max(a.x, b.x), std::max(a.y, b.y)),
                               IM_COL32(hl->color[0], hl->color[1], hl->color[2], highlight_alpha));
    } else if (const auto* text = std::get_if<Annotation::TypedText>(&mark.mark)) {
        float size = zoom * text->size;
        if (size <= 0)
            return;
        float scale = 1;
        // The face the copy embeds, at the em size the copy sets it in.
        ImFont* font = ui::font_for(ui::Family::TypedText, size, &scale);
        if (!font)
            return;
        ImVec2 origin = at(text->x, text->y);
        std::vector<std::string_view> lines = typed_text_lines(text->text);
        // Line k starts k steps below the origin: at text size 14 and zoom 2, the third line is 2
        // × 28 × 1.25 = 70 lower.
        for (std::size_t k = 0; k < lines.size(); ++k) {
            // The copy supplies the terminating null that c_str() needs; a string_view does not
            // promise one.
            std::string line(lines[k]);
            painter->AddText(font, font->FontSize * scale,
                             ImVec2(origin.x, origin.y + static_cast<float>(k) * size * text_line_step),
                             opaque(text->color), line.c_str());
        }
    }
}

} // namespace orvi
