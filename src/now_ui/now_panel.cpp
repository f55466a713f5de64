/*
 * Lays out the clock, the counters and the media block as nested ImGui groups, taking its texts
 * from the label functions. The media path goes from the block to either the empty state or the
 * card, and the card places the tile, the text column and the buttons by screen position. A click
 * travels back as the return value of the icon button and leaves through the command sender.
 * Nothing is kept between frames, so every call draws entirely from its arguments.
 */
#include "now_ui/now_panel.h"

#include "now_ui/media_glyph.h"
#include "now_ui/now_labels.h"
#include "ui/frames.h"
#include "ui/paint.h"
#include "ui/text_style.h"
#include "ui/widgets.h"

#include <imgui.h>

#include <algorithm>

namespace orvi {

namespace {

constexpr float art_size = 52;
constexpr float icon_button_size = 36;

void text(std::string_view s) {
    // The end pointer is passed because a string_view need not end in a zero byte.
    ImGui::TextUnformatted(s.data(), s.data() + s.size());
}

void secondary(std::string_view s) {
    ImGui::PushStyleColor(ImGuiCol_Text, ui::straight_color(ui::secondary_text));
    text(s);
    ImGui::PopStyleColor();
}

// The art tile: the accent ramp over a square, from top-left (0) to bottom-right (1), with a note on it.
void art_tile(ImVec2 min) {
    ImDrawList *painter = ImGui::GetWindowDrawList();
    // Mesh vertices carry finished colours, so the style's alpha has to be multiplied in here for
    // the tile to fade with the rest of the window.
    float alpha = ImGui::GetStyle().Alpha;
    ImVec2 max(min.x + art_size, min.y + art_size);
    Mesh mesh;
    mesh.vertices = {
        {min.x, min.y, premultiplied(ramp_color(0.0f), alpha)},
        {max.x, min.y, premultiplied(ramp_color(1.0f / 3.0f), alpha)},
        {min.x, max.y, premultiplied(ramp_color(2.0f / 3.0f), alpha)},
        {max.x, max.y, premultiplied(ramp_color(1.0f), alpha)},
    };
    // The two triangles share the diagonal from top-right to bottom-left, which together cover the
    // square.
    mesh.indices = {0, 1, 2, 2, 1, 3};
    add_mesh(painter, mesh);

    // The font is pushed only to get hold of it; the size is passed to the painter explicitly, so
    // the pop can come before the drawing.
    ui::push_font(ui::Family::Bold, 24);
    ImFont *font = ImGui::GetFont();
    ui::pop_font();
    ImVec2 centre((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f);
    paint_media_glyph(painter, font, 24, centre, "♪", ImGui::GetColorU32(IM_COL32_WHITE));
}

} // namespace

void now_header(const LocalTime &now, const Data &data, const std::vector<ClipEntry> &clips) {
    ImGui::BeginGroup();
    clock_panel(now);
    // This works on the whole clock panel because its group counts as one item; without the group
    // the tiles would start beside the date line.
    ImGui::SameLine(0, 12);
    stat_tiles(data, clips);
    ImGui::EndGroup();
}

void clock_panel(const LocalTime &now) {
    ImGui::BeginGroup();
    ui::push_font(ui::Family::Bold, 46);
    text(clock_text(now));
    ui::pop_font();
    secondary(date_text(now));
    ImGui::EndGroup();
}

void stat_tiles(const Data &data, const std::vector<ClipEntry> &clips) {
    ImGui::BeginGroup();
    ImGui::Dummy(ImVec2(0, 8));
    // The loop keeps the returned array alive, so the views of each row's value stay valid while
    // its tile is drawn.
    for (const auto &row : stat_rows(data, clips))
        stat_tile(row.caption, row.value);
    ImGui::EndGroup();
}

void stat_tile(std::string_view caption, std::string_view value) {
    ImGui::BeginGroup();
    secondary(caption);
    ImGui::SameLine();
    ui::push_font(ui::Family::Bold, 13.5f);
    text(value);
    ui::pop_font();
    ImGui::EndGroup();
}

void media_block(const std::optional<NowPlaying> &now_playing, const Sender<MediaCommand> &commands) {
    media_empty_state(now_playing, commands);
}

void media_empty_state(const std::optional<NowPlaying> &now_playing, const Sender<MediaCommand> &commands) {
    // The optional is dereferenced only in this branch, so the card can rely on having a session.
    if (now_playing) {
        now_playing_card(*now_playing, commands);
        return;
    }
    // Position 0 wraps at the right edge of the content region, which the long hint needs in a
    // narrow window.
    ImGui::PushTextWrapPos(0.0f);
    secondary(media_empty_label);
    secondary(media_empty_hint);
    ImGui::PopTextWrapPos();
}

void now_playing_card(const NowPlaying &now_playing, const Sender<MediaCommand> &commands) {
    const ImGuiStyle &style = ImGui::GetStyle();
    // The origin must be read before the Dummy moves the cursor, since everything in the card is
    // placed relative to it.
    ImVec2 origin = ImGui::GetCursorScreenPos();
    float width = ImGui::GetContentRegionAvail().x;

    ImGui::BeginGroup();
    // Drawing into the draw list takes no layout space, so the Dummy reserves the tile's square in
    // the group.
    ImGui::Dummy(ImVec2(art_size, art_size));
    art_tile(origin);

    float buttons_width = 3 * icon_button_size + 2 * style.ItemSpacing.x;
    float text_left = origin.x + art_size + style.ItemSpacing.x;
    // With a spacing of 8 and a width of 300, the buttons take 124 and start at 176, the text
    // starts at 60 and is clipped at 168. In a very narrow card the maximum stops the buttons at
    // the text's left edge instead of letting them cover the tile.
    float buttons_left = std::max(text_left, origin.x + width - buttons_width);

    // The text column sits between the tile and the buttons, centred on the tile's height and
    // clipped so that a long line never runs under the buttons.
    ui::push_font(ui::Family::Bold, 15);
    // Both heights are measured in the fonts that now_playing_text uses: bold 15 for the title and
    // the surrounding font for the detail. A font changed in one place must be changed in the
    // other, or the column is no longer centred.
    float title_height = ImGui::GetTextLineHeight();
    ui::pop_font();
    float text_height = title_height + style.ItemSpacing.y + ImGui::GetTextLineHeight();
    ImGui::SetCursorScreenPos(ImVec2(text_left, origin.y + std::max(0.0f, (art_size - text_height) * 0.5f)));
    ImGui::PushClipRect(ImVec2(text_left, origin.y),
                        ImVec2(std::max(text_left, buttons_left - style.ItemSpacing.x), origin.y + art_size),
                        true);
    now_playing_text(now_playing);
    ImGui::PopClipRect();

    // The smaller buttons are centred on the tile: (52 - 36) / 2 puts them 8 below its top.
    ImGui::SetCursorScreenPos(ImVec2(buttons_left, origin.y + (art_size - icon_button_size) * 0.5f));
    media_buttons(now_playing.playing, commands);
    ImGui::EndGroup();
}

void now_playing_text(const NowPlaying &now_playing) {
    ImGui::BeginGroup();
    ui::push_font(ui::Family::Bold, 15);
    text(now_playing_title_line(now_playing));
    ui::pop_font();
    secondary(now_playing_detail_line(now_playing));
    ImGui::EndGroup();
}

void media_buttons(bool playing, const Sender<MediaCommand> &commands) {
    // These run parallel to the button array. The middle id stays the same while its glyph
    // switches between play and pause, so ImGui sees one and the same button across the change.
    static constexpr std::string_view ids[] = {"previous", "play_pause", "next"};
    auto buttons = media_buttons_left_to_right(playing);
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        if (i > 0)
            ImGui::SameLine();
        if (icon_button(buttons[i].glyph, ids[i]))
            commands.send(buttons[i].command); // a watcher that has ended just misses it
    }
}

bool icon_button(std::string_view glyph, std::string_view id) {
    // Every button has the label "##icon", so only the pushed id tells them apart.
    ImGui::PushID(id.data(), id.data() + id.size());
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, icon_button_size / 2);
    bool clicked = false;
    {
        // The id is computed under the same PushID as the button below and therefore equals the
        // button's own. The inner scope ends the look before the style variable is popped.
        ui::HoverLook look(ImGui::GetID("##icon"));
        clicked = ImGui::Button("##icon", ImVec2(icon_button_size, icon_button_size));
    }
    ImGui::PopStyleVar();
    ImGui::PopID();

    // These refer to the last submitted item, so no other widget may come between the button and
    // this point. The glyph is painted over the button afterwards.
    ImVec2 min = ImGui::GetItemRectMin();
    ImVec2 max = ImGui::GetItemRectMax();
    ui::push_font(ui::Family::Proportional, 16);
    ImFont *font = ImGui::GetFont();
    ui::pop_font();
    paint_media_glyph(ImGui::GetWindowDrawList(), font, 16,
                      ImVec2((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f), glyph,
                      ImGui::GetColorU32(ImGuiCol_Text));
    return clicked;
}

} // namespace orvi
