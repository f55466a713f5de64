/*
 * Draws a rounded background behind content whose size is known only afterwards. The constructor
 * splits the window's draw list in two, sends content to the upper channel and narrows the
 * window's work area to the inner width. end() measures that content, restores the work area,
 * fills the lower channel and merges both. Both ends must run in the same ImGui window, and nested
 * frames must close innermost first. The returned rectangle can go to frame_click(), which makes
 * it a click target.
 */
#include "ui/frames.h"

#include <algorithm>

namespace orvi::ui {

FrameLook frame_look(FrameStyle style) {
    switch (style) {
    case FrameStyle::Card:
        return {12, 12, 12, 12, panel_fill, 12, 0, {}};
    case FrameStyle::NoteRow:
        return {10, 10, 6, 6, panel_fill, 10, 0, {}};
    case FrameStyle::JobRow:
        return {12, 12, 7, 7, panel_fill, 10, 0, {}};
    case FrameStyle::ListRow:
        return {12, 12, 8, 8, panel_fill, 10, 0, {}};
    case FrameStyle::Offer:
        return {12, 12, 12, 12, Color{8, 29, 46, 46}, 12, 1, Color{32, 112, 179, 179}};
    case FrameStyle::BookmarkCell:
        return {10, 10, 8, 8, panel_fill, 10, 0, {}};
    case FrameStyle::ToolTile:
        return {10, 10, 12, 12, panel_fill, 12, 0, {}};
    case FrameStyle::PeerTile:
        return {10, 10, 10, 10, panel_fill, 12, 0, {}};
    }
    // Reached only by a value outside the enumerators, which gets the Card look.
    return {12, 12, 12, 12, panel_fill, 12, 0, {}};
}

StyledFrame::StyledFrame(FrameStyle style, FrameSize size) : m_look(frame_look(style)), m_size(size) {
    ImGuiWindow *window = ImGui::GetCurrentWindow();
    m_draw = window->DrawList;
    // Content goes to the upper layer; the background is painted below it once its size is known.
    m_splitter.Split(m_draw, 2);
    m_splitter.SetCurrentChannel(m_draw, 1);

    float avail = std::max(0.0f, ImGui::GetContentRegionAvail().x);
    // The outer group will span the margins too, so the surrounding layout sees the frame as one
    // item; the inner group below measures the content alone.
    ImGui::BeginGroup();
    m_min = window->DC.CursorPos;
    float room = std::max(0.0f, avail - m_look.left - m_look.right);
    // Without a fixed width the content may use the whole room, even if the frame later shrinks
    // around it. With 300 available, a Card leaves 300 - 12 - 12 = 276.
    float width = room;
    if (m_size.width > 0)
        width = m_size.width;
    m_inner_left = m_min.x + m_look.left;
    m_inner_right = m_inner_left + width;
    m_inner_top = m_min.y + m_look.top;

    // Narrow the work area so that wrapping, alignment and "available width" inside stay in the frame.
    m_saved_work_max_x = window->WorkRect.Max.x;
    m_saved_content_max_x = window->ContentRegionRect.Max.x;
    window->WorkRect.Max.x = m_inner_right;
    window->ContentRegionRect.Max.x = m_inner_right;

    window->DC.CursorPos = ImVec2(m_inner_left, m_inner_top);
    ImGui::BeginGroup();
}

StyledFrame::~StyledFrame() {
    end();
}

ImRect StyledFrame::end() {
    if (!m_open)
        return m_rect;
    m_open = false;
    ImGuiWindow *window = ImGui::GetCurrentWindow();
    // EndGroup takes the group's size from CursorMaxPos, so the wanted width and height must be in
    // it beforehand.
    if (m_size.fill || m_size.width > 0)
        window->DC.CursorMaxPos.x = std::max(window->DC.CursorMaxPos.x, m_inner_right);
    if (m_size.min_height > 0)
        window->DC.CursorMaxPos.y = std::max(window->DC.CursorMaxPos.y, m_inner_top + m_size.min_height);
    ImGui::EndGroup();
    ImRect inner(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
    // An empty content still gets its margins.
    inner.Min = ImVec2(m_inner_left, m_inner_top);
    inner.Max.x = std::max(inner.Max.x, m_inner_left);
    // A fixed width holds even when a word is wider than it: the cells of a row stay aligned.
    if (m_size.width > 0)
        inner.Max.x = m_inner_right;
    inner.Max.y = std::max(inner.Max.y, m_inner_top);

    window->WorkRect.Max.x = m_saved_work_max_x;
    window->ContentRegionRect.Max.x = m_saved_content_max_x;

    m_rect = ImRect(m_min, ImVec2(inner.Max.x + m_look.right, inner.Max.y + m_look.bottom));
    // The right and bottom margins hold no item, so the outer group would miss them without this.
    window->DC.CursorMaxPos = ImMax(window->DC.CursorMaxPos, m_rect.Max);
    ImGui::EndGroup();

    m_splitter.SetCurrentChannel(m_draw, 0);
    m_draw->AddRectFilled(m_rect.Min, m_rect.Max, draw_color(m_look.fill), m_look.rounding);
    if (m_look.stroke_width > 0)
        m_draw->AddRect(m_rect.Min, m_rect.Max, draw_color(m_look.stroke), m_look.rounding, 0,
                        m_look.stroke_width);
    m_splitter.Merge(m_draw);
    return m_rect;
}

FrameClick frame_click(const ImRect &rect, const char *id) {
    ImGuiID item = ImGui::GetID(id);
    FrameClick result;
    if (!ImGui::ItemAdd(rect, item))
        return result;
    bool hovered = false, held = false;
    result.clicked = ImGui::ButtonBehavior(rect, item, &hovered, &held);
    // ButtonBehavior reports no hover while an item inside has the pointer; this separate test
    // keeps the whole frame hovered then.
    result.hovered = ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem) &&
                     ImGui::IsMouseHoveringRect(rect.Min, rect.Max);
    return result;
}

} // namespace orvi::ui
