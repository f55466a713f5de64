/*
 * Turns pointer input on a page into marks, and paints the finished marks together with the one in
 * progress. A gesture lives in the viewer between frames as a stroke, a highlight start or a text
 * draft, each tagged with its page number, so a canvas acts only on its own page's gesture. When a
 * gesture ends, its state is cleared first and the result goes to add_annotation if it is big
 * enough or the text is not empty. Positions are kept relative to the page, so they hold at any
 * drawn width.
 */
#include "pdfview/page_canvas.h"

#include "pdfview/annotation_paint.h"
#include "pdfview/annotator_rules.h"
#include "pdfview/text_entry.h"

#include <imgui.h>
#include <imgui_internal.h>

namespace orvi {

namespace {

PagePoint pointer_on(const PageCanvas& canvas) {
    ImVec2 mouse = ImGui::GetIO().MousePos;
    return page_point(mouse.x, mouse.y, canvas.min.x, canvas.min.y, canvas.max.x, canvas.max.y);
}

// A press starts a stroke, holding extends it and release ends it. The button stays active while
// the mouse is held, even outside the page, where points are clamped to its edge.
void pen_input(PdfViewer& viewer, const PageCanvas& canvas, bool known) {
    if (ImGui::IsItemActivated() && known) {
        viewer.stroke = PenStroke{canvas.page, {pointer_on(canvas)}};
    } else if (ImGui::IsItemActive() && known && viewer.stroke && viewer.stroke->page == canvas.page) {
        PagePoint point = pointer_on(canvas);
        if (stroke_keeps(viewer.stroke->points, point))
            viewer.stroke->points.push_back(point);
    }
    // Release does not need a known pointer position, as the stroke ends with the points it
    // already has. A plain click leaves a single point and makes no mark.
    if (ImGui::IsItemDeactivated() && viewer.stroke && viewer.stroke->page == canvas.page) {
        PenStroke stroke = std::move(*viewer.stroke);
        viewer.stroke.reset();
        if (stroke.points.size() >= 2)
            add_annotation(viewer, stroke.page,
                           {Annotation::Pen{std::move(stroke.points), viewer.pen_width, current_mark_color(viewer)}});
    }
}

void highlighter_input(PdfViewer& viewer, const PageCanvas& canvas, bool known) {
    if (ImGui::IsItemActivated() && known) {
        PagePoint start = pointer_on(canvas);
        viewer.highlight_start = HighlightStart{canvas.page, start.x, start.y};
    }
    if (ImGui::IsItemDeactivated() && viewer.highlight_start && viewer.highlight_start->page == canvas.page) {
        // The start is copied out and cleared before the pointer check, so a release at an unknown
        // position drops the drag instead of leaving it open.
        HighlightStart start = *viewer.highlight_start;
        viewer.highlight_start.reset();
        if (!known)
            return;
        PagePoint end = pointer_on(canvas);
        // A drag from (0.10, 0.20) to (0.40, 0.202) is wide enough but spans only 0.002 down, so
        // it leaves no mark.
        if (highlight_kept({start.x, start.y}, end))
            add_annotation(viewer, start.page,
                           {Annotation::Highlight{start.x, start.y, end.x, end.y, current_mark_color(viewer)}});
    }
}

// Needs a draft to be present. `draft` refers into the viewer's optional and must not be used once
// that has been reset.
void text_box(PdfViewer& viewer, const PageCanvas& canvas) {
    TextDraft& draft = *viewer.text_draft;
    float w = canvas.max.x - canvas.min.x, h = canvas.max.y - canvas.min.y;
    // The position is worked out anew on each frame, so the box follows its page when the list
    // scrolls. With x = 0.25 on a page 800 wide that starts at 100, it opens at 300.
    ImGui::SetNextWindowPos(ImVec2(canvas.min.x + draft.x * w, canvas.min.y + draft.y * h));
    constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                                       ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove;
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ImGui::GetStyleColorVec4(ImGuiCol_PopupBg));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, ImGui::GetStyle().PopupBorderSize);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, ImGui::GetStyle().PopupRounding);
    TextEntryResult result;
    if (ImGui::Begin("##orvi_text_box", nullptr, flags)) {
        // A click on the page's window can raise that window, which would otherwise cover the box.
        ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
        result = text_entry(draft.text, viewer.text_size, canvas.zoom);
    }
    // ImGui requires End after Begin even when Begin returns false.
    ImGui::End();
    ImGui::PopStyleVar(2);
    ImGui::PopStyleColor();
    if (result.commit) {
        // The draft is moved out before the reset because its page and position are still needed
        // for the mark. Committing empty text closes the box without adding anything.
        TextDraft placed = std::move(*viewer.text_draft);
        viewer.text_draft.reset();
        if (!result.commit->empty())
            add_annotation(viewer, placed.page,
                           {Annotation::TypedText{std::move(*result.commit), placed.x, placed.y, viewer.text_size,
                                                  current_mark_color(viewer)}});
    } else if (result.cancel) {
        viewer.text_draft.reset();
    }
}

} // namespace

void paint_page_marks(PdfViewer& viewer, ImDrawList* painter, const PageCanvas& canvas) {
    // Using find avoids creating an empty list for every page that is merely painted. Marks are
    // painted in list order, so later ones cover earlier ones.
    if (auto found = viewer.annotations.find(canvas.page); found != viewer.annotations.end())
        for (const Annotation& mark : found->second)
            paint_annotation(canvas.min, canvas.max, painter, canvas.zoom, mark);
    // The previews use the current colour and pen width, the same values the finished mark takes
    // on release.
    MarkColor color = current_mark_color(viewer);
    if (viewer.stroke && viewer.stroke->page == canvas.page)
        paint_annotation(canvas.min, canvas.max, painter, canvas.zoom,
                         {Annotation::Pen{viewer.stroke->points, viewer.pen_width, color}});
    // Without a valid pointer the drag has no end point, so the preview is left out for this frame
    // while the start is kept.
    if (viewer.highlight_start && viewer.highlight_start->page == canvas.page && ImGui::IsMousePosValid()) {
        PagePoint end = pointer_on(canvas);
        const HighlightStart& s = *viewer.highlight_start;
        paint_annotation(canvas.min, canvas.max, painter, canvas.zoom,
                         {Annotation::Highlight{s.x, s.y, end.x, end.y, color}});
    }
}

void page_tools_input(PdfViewer& viewer, const PageCanvas& canvas) {
    // The page rectangle is the last item submitted.
    if (ImGui::IsItemHovered())
        ImGui::SetMouseCursor(viewer.annotation_tool == tool_text ? ImGuiMouseCursor_TextInput
                                                                  : ImGuiMouseCursor_ResizeAll);
    // Without a usable mouse position ImGui reports an extreme value, which clamping would turn
    // into a false point at the page's corner.
    bool known = ImGui::IsMousePosValid();
    switch (viewer.annotation_tool) {
    case tool_pen:
        pen_input(viewer, canvas, known);
        break;
    case tool_highlighter:
        highlighter_input(viewer, canvas, known);
        break;
    case tool_text:
        if (ImGui::IsItemClicked(ImGuiMouseButton_Left) && known) {
            PagePoint at = pointer_on(canvas);
            // There is only one draft at a time, so a click replaces whatever draft is held at
            // that moment.
            viewer.text_draft = TextDraft{at.x, at.y, canvas.page, {}};
        }
        break;
    default:
        break;
    }
    // Runs after the switch, so a draft placed by this very click shows at once, and an open one
    // stays on screen when another tool is chosen.
    if (viewer.text_draft && viewer.text_draft->page == canvas.page)
        text_box(viewer, canvas);
}

} // namespace orvi
