/*
 * Lays out and draws the viewer's window: a toolbar across the top, the search panel at the left
 * when it is shown, and the pages in the rest. The toolbar is drawn first, so a new mode or query
 * already decides which panel and body follow in the same frame. The body records which pages it
 * showed, and the texture eviction reads that list when the next messages are applied. Changes
 * that come too late for this frame are covered by one more repaint after input.
 */
#include "pdfview/viewer_window.h"

#include "pdfview/annotation_tools.h"
#include "pdfview/arranger_grid.h"
#include "pdfview/page_list.h"
#include "pdfview/save_row.h"
#include "pdfview/search.h"
#include "pdfview/search_panel.h"
#include "ui/color.h"
#include "ui/layout.h"
#include "ui/paint.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <array>

namespace orvi {

namespace {

const ImVec4 toolbar_fill{0x0C / 255.0f, 0x0F / 255.0f, 0x18 / 255.0f, 1};
const ImVec4 search_fill{0x10 / 255.0f, 0x14 / 255.0f, 0x1E / 255.0f, 1};
const ImVec4 page_area_fill{0x28 / 255.0f, 0x2C / 255.0f, 0x36 / 255.0f, 1};
constexpr ui::Color status_text_color{0xDC, 0xDC, 0xDC, 255};
constexpr float toolbar_margin_x = 12, toolbar_margin_y = 8, toolbar_min_row = 20;
constexpr float logo_size = 22;
constexpr float search_field_width = 220;
constexpr float search_margin = 10;

constexpr ImGuiWindowFlags panel_flags =
    ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
    ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoFocusOnAppearing;

// A fixed panel of the window: a borderless ImGui window over the given rectangle.
bool begin_panel(const char* id, ImVec2 pos, ImVec2 size, ImVec2 margin, ImVec4 fill,
                 ImGuiWindowFlags extra) {
    ImGui::SetNextWindowPos(pos);
    ImGui::SetNextWindowSize(size);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, margin);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, fill);
    bool open = ImGui::Begin(id, nullptr, panel_flags | extra);
    // Begin has already taken these values, so they are popped at once and the panel's content is
    // drawn in the normal style. The caller must call End whatever this returns.
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(3);
    return open;
}

void toolbar_separator(ui::Row& row) {
    row.item(row.height());
    ImGui::Dummy(ImVec2(1, row.height()));
    ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    // The line stops 2 points short of the row at both ends.
    ImGui::GetWindowDrawList()->AddLine(ImVec2(min.x, min.y + 2), ImVec2(min.x, max.y - 2),
                                        ImGui::GetColorU32(ImGuiCol_Separator));
}

void mode_tabs(PdfViewer& viewer, ui::Row& row) {
    static constexpr std::array<const char*, 3> tabs{"Xem & tìm chữ", "Tô vẽ, gõ chữ", "Sắp xếp trang"};
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        ImVec2 size = ImGui::CalcTextSize(tabs[i]);
        row.item(size.y);
        // The tab's index is cast to ViewerMode, so the labels must stand in the enum's order. The
        // explicit size keeps a Selectable from stretching over the rest of the row.
        if (ImGui::Selectable(tabs[i], viewer.viewer_mode == i, 0, size))
            set_viewer_mode(viewer, static_cast<ViewerMode>(i));
    }
}

void search_controls(PdfViewer& viewer, ui::Row& row) {
    row.item(ImGui::GetFrameHeight());
    ImGui::SetNextItemWidth(search_field_width);
    // Searches again at each edit of the field. Before the texts arrive this only clears the hits;
    // their arrival runs the search again.
    if (ImGui::InputTextWithHint("##search", "Tìm chữ trong PDF…", &viewer.search_query))
        search_text(viewer);
    if (!viewer.page_texts) {
        row.item(ImGui::GetTextLineHeight());
        ImGui::TextDisabled("đang đọc chữ…");
    }
}

void arranger_controls(PdfViewer& viewer, ui::Row& row) {
    row.item(ImGui::GetTextLineHeight());
    ImGui::TextDisabled("Dùng ◀ ▶ để đổi chỗ, ⟳ để xoay, ✕ để bỏ trang");
    row.item(ImGui::GetFrameHeight());
    if (ImGui::Button("Đảo ngược"))
        reverse_page_order(viewer.page_order);
    row.item(ImGui::GetFrameHeight());
    if (ImGui::Button("Khôi phục"))
        restore_page_order(viewer);
}

// A click, a key or a typed character this frame: what it changed (the arranger's order, a
// scroll target, the mode) shows only in a later frame, so the window asks for one more.
bool input_this_frame() {
    const ImGuiIO& io = ImGui::GetIO();
    if (io.InputQueueCharacters.Size > 0 || io.MouseWheel != 0 || io.MouseWheelH != 0)
        return true;
    for (int i = 0; i < IM_ARRAYSIZE(io.MouseDown); ++i)
        if (io.MouseClicked[i] || io.MouseReleased[i])
            return true;
    // A duration of exactly 0 marks the frame in which a key went down; a held key has a larger
    // one and a released key a negative one, so neither asks for repaints.
    for (int i = 0; i < IM_ARRAYSIZE(io.KeysDown); ++i)
        if (io.KeysDownDuration[i] == 0.0f)
            return true;
    return false;
}

} // namespace

float viewer_toolbar_height() {
    // The tallest of the three sets the row: with a frame height of 19 the logo's 22 wins, giving
    // 22 + 2 · 8 = 38.
    return std::max(toolbar_min_row, std::max(logo_size, ImGui::GetFrameHeight())) + 2 * toolbar_margin_y;
}

void set_viewer_mode(PdfViewer& viewer, ViewerMode mode) {
    viewer.viewer_mode = mode;
    // Unplaced typed text is dropped at each call, also when the tab clicked is the current one.
    viewer.text_draft.reset();
}

void viewer_toolbar(PdfViewer& viewer) {
    // Takes the margins off again, because begin_panel applies them as window padding.
    ui::Row row(viewer_toolbar_height() - 2 * toolbar_margin_y);
    row.item(logo_size);
    ImGui::Dummy(ImVec2(logo_size, logo_size));
    paint_hex_mark(ImGui::GetWindowDrawList(), ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), 1.0f);
    mode_tabs(viewer, row);
    toolbar_separator(row);
    switch (viewer.viewer_mode) {
    case mode_view:
        search_controls(viewer, row);
        break;
    case mode_annotate:
        annotation_tools_row(viewer, row);
        break;
    case mode_arrange:
        arranger_controls(viewer, row);
        break;
    default:
        break;
    }
    // Comes after the mode's own controls because it takes the right end of the row, and it is
    // drawn in every mode.
    save_row(viewer, row);
}

void status_label(std::string_view text) {
    ImVec2 avail = ImGui::GetContentRegionAvail();
    // The end pointer is needed because a string_view need not end in a null character.
    ImVec2 size = ImGui::CalcTextSize(text.data(), text.data() + text.size());
    ImVec2 at = ImGui::GetCursorPos();
    // Centres the text: 100 points in 300 start 100 further right. Text larger than the space
    // starts at the cursor instead of left of or above it.
    ImGui::SetCursorPos(ImVec2(at.x + std::max(0.0f, (avail.x - size.x) * 0.5f),
                               at.y + std::max(0.0f, (avail.y - size.y) * 0.5f)));
    ui::colored_text(text, status_text_color);
}

void viewer_body(PdfViewer& viewer) {
    // Until the page sizes arrive there is nothing to lay out, so the status text, which also
    // carries errors, takes the whole area.
    if (viewer.page_sizes.empty()) {
        status_label(viewer.status_text);
        return;
    }
    std::vector<std::uint32_t> new_visible;
    std::optional<ArrangeRequest> request;
    // Only this child scrolls; the panel around it has no scrollbar and ignores the wheel.
    // EndChild must follow whatever BeginChild returns.
    ImGui::BeginChild("##page_scroll", ImVec2(0, 0), false);
    if (viewer.viewer_mode == mode_arrange)
        request = arranger_grid(viewer, new_visible);
    else
        page_list_view(viewer, new_visible);
    ImGui::EndChild();
    // Replaced only after drawing, so the list from the last frame stays readable while the new
    // one is being filled.
    viewer.visible_pages = std::move(new_visible);
    // The order changes only after the grid is drawn, so no entry moves or disappears while the
    // grid is still using it.
    if (viewer.viewer_mode == mode_arrange && request)
        apply_arrange_op(viewer.page_order, request->position, request->op);
}

void pdf_viewer_window(PdfViewer& viewer, ui::Frame& frame) {
    // Asks for the focus once, in the first frame, so that the window does not keep pulling it
    // back.
    if (!viewer.focused) {
        viewer.focused = true;
        frame.commands.focus = true;
    }
    // Only marks the viewer as closed. The rest of this frame still draws from it, and
    // run_pdf_viewer destroys it afterwards.
    if (frame.close_requested)
        viewer.window_open = false;

    ImVec2 display = ImGui::GetIO().DisplaySize;
    float toolbar_h = viewer_toolbar_height();
    if (begin_panel("##viewer_toolbar", ImVec2(0, 0), ImVec2(display.x, toolbar_h),
                    ImVec2(toolbar_margin_x, toolbar_margin_y), toolbar_fill,
                    ImGuiWindowFlags_NoScrollWithMouse))
        viewer_toolbar(viewer);
    ImGui::End();

    float left = 0;
    if (search_panel_shown(viewer)) {
        left = search_panel_width;
        // The height is held at 0 or more for a window lower than the toolbar.
        if (begin_panel("##viewer_search", ImVec2(0, toolbar_h),
                        ImVec2(search_panel_width, std::max(0.0f, display.y - toolbar_h)),
                        ImVec2(search_margin, search_margin), search_fill,
                        ImGuiWindowFlags_NoScrollWithMouse))
            search_results_panel(viewer);
        ImGui::End();
    }

    // With the search panel shown in a window 1020 wide, the pages start at 260 and get 760;
    // without it they start at 0.
    if (begin_panel("##viewer_pages", ImVec2(left, toolbar_h),
                    ImVec2(std::max(0.0f, display.x - left), std::max(0.0f, display.y - toolbar_h)),
                    ImVec2(0, 0), page_area_fill, ImGuiWindowFlags_NoScrollWithMouse))
        viewer_body(viewer);
    ImGui::End();

    if (input_this_frame())
        frame.request_repaint();
}

} // namespace orvi
