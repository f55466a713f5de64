#pragma once
// Frames behind panel content: a filled rounded rectangle with an inner margin, drawn after the
// content so that it fits content of any height, and the colours the panels use.
//
// Usage (RAII: the frame closes when the object goes, or earlier with end()):
//
//   {
//       ui::StyledFrame card(ui::FrameStyle::Card);                  // as wide as its content
//       ImGui::TextUnformatted("Việc tiếp theo");
//   }
//   ui::StyledFrame row(ui::FrameStyle::NoteRow, {.fill = true});    // the whole available width
//   ui::StyledFrame tile(ui::FrameStyle::ToolTile, {.width = 120, .min_height = 44});
//   …
//   ImRect outer = tile.end();                                 // the frame's outer rectangle
//   ui::FrameClick click = ui::frame_click(outer, "tile");     // the whole frame as a click target
//
// Inside a frame, ImGui::GetContentRegionAvail().x is the room left in the frame's content width
// (its fixed width, or the available width less the margins), so wrapped text and right-aligned
// items stay inside. Frames nest; each owns a draw-list splitter for its background layer.
// Colours follow the style's alpha (ImGuiStyleVar_Alpha), which carries the panel's opacity.

#include "ui/color.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <cstdint>

namespace orvi::ui {

// Shared panel colours.
inline constexpr Color panel_fill{20, 24, 36, 255};
inline constexpr Color secondary_text{140, 150, 175, 255};
inline constexpr Color bright_text{236, 240, 250, 255};
inline constexpr Color accent{45, 160, 255, 255};
inline constexpr Color accent_outline{27, 96, 153, 153}; // the accent at 153/255, premultiplied

enum class FrameStyle : std::uint8_t {
    Card,         // margins 12 on every side, corner radius 12
    NoteRow,      // margins 10, 10, 6, 6, radius 10
    JobRow,       // margins 12, 12, 7, 7, radius 10
    ListRow,      // margins 12, 12, 8, 8, radius 10 (clipboard items, transfers)
    Offer,        // margins 12, radius 12, blue fill with a 1-point blue stroke
    BookmarkCell, // margins 10, 10, 8, 8, radius 10
    ToolTile,     // margins 10, 10, 12, 12, radius 12
    PeerTile,     // margins 10 on every side, radius 12
};

struct FrameLook {
    float left = 0, right = 0, top = 0, bottom = 0; // inner margins
    Color fill;
    float rounding = 0;
    float stroke_width = 0; // 0: no stroke
    Color stroke;
};
FrameLook frame_look(FrameStyle style);

struct FrameSize {
    float width = 0;      // content width; 0: the content's own width (at most the available width)
    bool fill = false;    // content width = available width less the margins
    float min_height = 0; // least content height
};

class StyledFrame {
public:
    explicit StyledFrame(FrameStyle style, FrameSize size = {});
    ~StyledFrame();
    StyledFrame(const StyledFrame&) = delete;
    StyledFrame& operator=(const StyledFrame&) = delete;

    // Closes the frame, paints its background and returns its outer rectangle. Idempotent.
    ImRect end();

private:
    FrameLook m_look;
    FrameSize m_size;
    ImDrawList *m_draw = nullptr;
    ImDrawListSplitter m_splitter;
    ImVec2 m_min;
    float m_inner_left = 0, m_inner_right = 0, m_inner_top = 0;
    float m_saved_work_max_x = 0, m_saved_content_max_x = 0;
    bool m_open = true;
    ImRect m_rect;
};

struct FrameClick {
    bool hovered = false;
    bool clicked = false;
};

// Makes a rectangle that was drawn already (a closed frame) react to the pointer. Items submitted
// inside it earlier (a "✕" button) keep their clicks: only a click that none of them took counts.
FrameClick frame_click(const ImRect &rect, const char *id);

} // namespace orvi::ui
