#include "tabs/clip_panel.h"

#include "app/app.h"
#include "clipboard/clip_text.h"
#include "clipboard/clip_thumbnail.h"
#include "tabs/clip_actions.h"
#include "ui/frames.h"
#include "ui/text_style.h"
#include "ui/texture.h"
#include "ui/widgets.h"

#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <string>

namespace orvi {

namespace {

constexpr ui::Color star_gold{255, 200, 60, 255};

// The content column leaves this much of the row's inner width to the buttons.
constexpr float row_buttons_width = 70;

void grey(const std::string& text) {
    ImGui::PushStyleColor(ImGuiCol_Text, ui::straight_color(ui::secondary_text));
    ImGui::TextUnformatted(text.c_str());
    ImGui::PopStyleColor();
}

float button_width(const char* label) {
    ui::push_text_style(ui::TextStyle::Button);
    float width = ImGui::CalcTextSize(label, nullptr, true).x + ImGui::GetStyle().FramePadding.x * 2;
    ui::pop_font();
    return width;
}

// ImGui's small button (no padding above or below) in the theme's button look.
bool row_button(const char* label, ui::Foreground foreground) {
    ui::push_text_style(ui::TextStyle::Button);
    bool clicked = false;
    {
        ui::HoverLook look(ImGui::GetID(label), foreground);
        clicked = ImGui::SmallButton(label);
    }
    ui::pop_font();
    return clicked;
}

std::uintptr_t thumbnail_texture(App& app, const ClipEntry& item, const ClipImage& image) {
    auto found = app.clip_textures.find(item.id);
    if (found != app.clip_textures.end())
        return found->second;
    // Made once per item; a texture that could not be made is not tried again for this item.
    Thumbnail thumb = make_thumbnail(image);
    std::uintptr_t texture = ui::upload_texture_rgba(thumb.size.width, thumb.size.height, thumb.rgba.data());
    app.clip_textures.emplace(item.id, texture);
    return texture;
}

void row_content(App& app, const ClipEntry& item, float width, std::uint64_t age) {
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width);
    if (const auto* image = std::get_if<ClipImage>(&item.content)) {
        std::uintptr_t texture = thumbnail_texture(app, item, *image);
        ThumbnailSize size = thumbnail_size(image->width, image->height);
        ImVec2 extent(static_cast<float>(size.width), static_cast<float>(size.height));
        if (texture != 0)
            ImGui::Image(reinterpret_cast<ImTextureID>(texture), extent);
        else
            ImGui::Dummy(extent);
        grey(clip_image_size_text(*image));
    } else {
        ImGui::TextUnformatted(clip_content_text(item.content).c_str());
    }
    grey(clip_meta_line(item, age));
    ImGui::PopTextWrapPos();
}

// "★" and "✕" at the right end of the row, laid out from the right. True while one is hovered.
bool row_buttons(const ClipEntry& item, ImVec2 top_right, ClipRowClicks& clicks) {
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    const float remove_w = button_width("✕");
    const float pin_w = button_width("★");
    ImGui::SetCursorScreenPos(ImVec2(top_right.x - remove_w, top_right.y));
    if (row_button("✕", ui::Foreground::Theme))
        clicks.remove = item.id;
    bool hovered = ImGui::IsItemHovered();
    if (hovered)
        ui::hover_text("Xoá");
    ImGui::SetCursorScreenPos(ImVec2(top_right.x - remove_w - spacing - pin_w, top_right.y));
    ImGui::PushStyleColor(ImGuiCol_Text, ui::straight_color(item.pinned ? star_gold : ui::secondary_text));
    // The star keeps its gold or grey while hovered.
    bool pin = row_button("★", ui::Foreground::Keep);
    ImGui::PopStyleColor();
    if (pin)
        clicks.pin = item.id;
    if (ImGui::IsItemHovered()) {
        ui::hover_text("Ghim");
        hovered = true;
    }
    return hovered;
}

void clip_row(App& app, const ClipEntry& item, std::uint64_t age, ClipRowClicks& clicks) {
    ImGui::PushID(static_cast<int>(item.id ^ (item.id >> 32)));
    ImRect outer;
    bool buttons_hovered = false;
    {
        ui::StyledFrame row(ui::FrameStyle::ListRow, {.fill = true});
        const ImVec2 top_left = ImGui::GetCursorScreenPos();
        const float inner = std::max(ImGui::GetContentRegionAvail().x, row_buttons_width);
        ImGui::BeginGroup();
        row_content(app, item, inner - row_buttons_width, age);
        ImGui::EndGroup();
        buttons_hovered = row_buttons(item, ImVec2(top_left.x + inner, top_left.y), clicks);
        outer = row.end();
    }

    // The whole row as one target: a click outside its buttons copies the item back.
    ui::FrameClick click = ui::frame_click(outer, "row");
    if (click.hovered && !buttons_hovered)
        ui::hover_text("Bấm để chép lại");
    if (click.clicked)
        clicks.copy = item.id;
    ImGui::PopID();
}

void centred_grey(const char* text) {
    float avail = ImGui::GetContentRegionAvail().x;
    float w = ImGui::CalcTextSize(text).x;
    if (avail > w)
        ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (avail - w) / 2);
    grey(text);
}

} // namespace

void clip_filter(App& app) {
    const char* all = "Tất cả";
    const char* pinned = "Đã ghim";
    ImGui::AlignTextToFramePadding();
    if (ImGui::Selectable(all, !app.pinned_only, 0, ImGui::CalcTextSize(all)))
        app.pinned_only = false;
    ImGui::SameLine();
    if (ImGui::Selectable(pinned, app.pinned_only, 0, ImGui::CalcTextSize(pinned)))
        app.pinned_only = true;

    // From the right end: the button, then the label left of it.
    const char* clear = "Xoá chưa ghim";
    const char* memory_only = "Chỉ lưu trong bộ nhớ";
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    const float right = ImGui::GetWindowContentRegionMax().x;
    const float clear_w = button_width(clear);
    const float label_w = ImGui::CalcTextSize(memory_only).x;
    ImGui::SameLine();
    ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), right - clear_w - spacing - label_w));
    grey(memory_only);
    ImGui::SameLine();
    if (ui::button(clear))
        std::erase_if(app.clips,
                      [](const ClipEntry& item) { return !item.pinned; }); // thumbnails go at the trim
}

void clip_list(App& app, double t) {
    const auto now = std::chrono::steady_clock::now();
    ClipRowClicks clicks;
    bool shown = false;
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 0));
    for (const auto& item : app.clips) {
        if (app.pinned_only && !item.pinned)
            continue;
        auto age = std::chrono::duration_cast<std::chrono::seconds>(now - item.time).count();
        clip_row(app, item, static_cast<std::uint64_t>(std::max<std::int64_t>(age, 0)), clicks);
        ImGui::Dummy(ImVec2(0, 2));
        shown = true;
    }
    ImGui::PopStyleVar();
    if (!shown) {
        ImGui::Dummy(ImVec2(0, 30));
        centred_grey(app.pinned_only ? "Chưa ghim mục nào" : "Nhấn Ctrl + C ở bất kỳ đâu, mục sẽ hiện ở đây");
    }
    apply_clip_clicks(app, clicks, t);
}

} // namespace orvi
