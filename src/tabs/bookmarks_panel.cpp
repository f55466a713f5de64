#include "tabs/bookmarks_panel.h"

#include "base/fs_path.h"
#include "base/input_text.h"
#include "base/text.h"
#include "base/utf8.h"
#include "data/panel_save.h"
#include "sys/desktop.h"
#include "ui/add_row.h"
#include "ui/frames.h"
#include "ui/layout.h"
#include "ui/text_style.h"
#include "ui/widgets.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>
#include <utf8proc.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace orvi {

namespace {

// Upper-case forms that are longer than one letter (SpecialCasing's unconditional mappings of
// letters found in file names); everything else maps through the simple table.
std::u32string_view special_upper(char32_t c) {
    switch (c) {
    case U'ß':
        return U"SS";
    case U'ŉ':
        return U"ʼN";
    case U'ǰ':
        return U"J̌";
    case U'ẖ':
        return U"H̱";
    case U'ẗ':
        return U"T̈";
    case U'ẘ':
        return U"W̊";
    case U'ẙ':
        return U"Y̊";
    case U'ﬀ':
        return U"FF";
    case U'ﬁ':
        return U"FI";
    case U'ﬂ':
        return U"FL";
    case U'ﬃ':
        return U"FFI";
    case U'ﬄ':
        return U"FFL";
    case U'ﬅ':
    case U'ﬆ':
        return U"ST";
    default:
        return {};
    }
}

std::string to_upper_full(std::string_view text) {
    std::u32string out;
    for (char32_t c : decode_utf8(text)) {
        if (auto special = special_upper(c); !special.empty())
            out += special;
        else
            out += static_cast<char32_t>(utf8proc_toupper(static_cast<utf8proc_int32_t>(c)));
    }
    return encode_utf8(out);
}

bool is_folder(const std::string &path) {
    std::error_code ec;
    return std::filesystem::is_directory(path_from_utf8(path), ec);
}

} // namespace

bool submit_bookmark(std::vector<Bookmark> &bookmarks, std::string &input) {
    auto path = bookmark_path_from_input(input);
    if (!path)
        return false;
    bookmarks.push_back(Bookmark{file_display_name(*path), *path});
    input.clear();
    return true;
}

std::string upper_extension(const std::string &path) {
    std::string name = file_display_name(path);
    auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return {};
    return to_upper_full(std::string_view(name).substr(dot + 1));
}

std::string bookmark_badge(const std::string &path) {
    if (is_folder(path))
        return "DIR";
    std::string ext = upper_extension(path);
    // A name ending in a dot has an empty extension: shown like one without.
    return ext.empty() ? "FILE" : ext;
}

std::vector<BookmarkRowSpan> bookmark_rows(std::size_t n) {
    std::vector<BookmarkRowSpan> rows;
    for (std::size_t first = 0; first < n; first += bookmark_columns)
        rows.push_back({first, std::min(bookmark_columns, n - first)});
    return rows;
}

bool apply_bookmark_removal(std::vector<Bookmark> &bookmarks, std::optional<std::size_t> remove) {
    if (!remove || *remove >= bookmarks.size())
        return false;
    bookmarks.erase(bookmarks.begin() + static_cast<std::ptrdiff_t>(*remove));
    return true;
}

void bookmark_add_row(Data &data, std::string &bookmark_input) {
    add_row(
        {"bookmark_add_row", "##bookmark", "Dán đường dẫn file/thư mục… (Enter)"}, bookmark_input,
        [](std::string_view text) { return bookmark_path_from_input(text).has_value(); },
        [&] {
            if (!submit_bookmark(data.bookmarks, bookmark_input))
                return false;
            save_panel_change(data);
            return true;
        });
}

void bookmark_text(const Bookmark &bookmark, float cell_width) {
    ImGui::BeginGroup();
    ImGuiWindow *window = ImGui::GetCurrentWindow();
    float left = window->DC.CursorPos.x;
    ui::push_font(ui::Family::Bold, 13);
    std::string name = ellipsize(bookmark.name, 22);
    ImGui::TextUnformatted(name.c_str(), name.c_str() + name.size());
    ui::pop_font();
    ui::colored_text(ellipsize(bookmark.path, 30), ui::secondary_text);
    // The text column is exactly this wide, so the "✕" lines up in every cell.
    window->DC.CursorMaxPos.x = std::max(window->DC.CursorMaxPos.x, left + std::max(0.0f, cell_width - 90));
    ImGui::EndGroup();
}

void bookmark_row(const Bookmark &bookmark, float cell_width, std::optional<std::size_t> &remove,
                  std::size_t index) {
    bool folder = is_folder(bookmark.path);
    std::string badge = ellipsize(bookmark_badge(bookmark.path), 4);
    ImGuiWindow *window = ImGui::GetCurrentWindow();
    float text_height = ImGui::GetTextLineHeightWithSpacing() + ImGui::GetTextLineHeight();
    float row_height = std::max(34.0f, text_height);
    {
        ui::Row row(row_height);
        row.item(34);
        ImVec2 min = window->DC.CursorPos;
        ImGui::Dummy(ImVec2(34, 34));
        ImDrawList *draw = ImGui::GetWindowDrawList();
        draw->AddRectFilled(
            min, ImVec2(min.x + 34, min.y + 34),
            ui::draw_color(folder ? ui::Color{21, 61, 128, 128} : ui::Color{77, 99, 115, 115}), 8);
        ui::push_font(ui::Family::Bold, 10);
        ImVec2 size = ImGui::CalcTextSize(badge.c_str());
        draw->AddText(ImVec2(min.x + (34 - size.x) * 0.5f, min.y + (34 - size.y) * 0.5f),
                      ui::draw_color(ui::Color{255, 255, 255, 255}), badge.c_str());
        ui::pop_font();

        row.item(text_height);
        bookmark_text(bookmark, cell_width);

        float button = ImGui::GetFontSize();
        row.item(button);
        if (ui::small_button("✕"))
            remove = index;
    }
}

void bookmark_row_frame(const Bookmark &bookmark, float cell_width, std::optional<std::size_t> &remove,
                        std::size_t index) {
    bookmark_row(bookmark, cell_width, remove, index);
}

std::optional<std::size_t> bookmark_list(std::span<const Bookmark> row, std::size_t row_number,
                                         std::size_t columns, float cell_width,
                                         std::optional<std::size_t> &remove) {
    std::optional<std::size_t> opened;
    ImGui::BeginGroup();
    for (std::size_t j = 0; j < row.size(); ++j) {
        std::size_t index = j + columns * row_number;
        if (j > 0)
            ImGui::SameLine();
        ImGui::PushID(static_cast<int>(index));
        ImRect rect;
        {
            ui::StyledFrame cell(ui::FrameStyle::BookmarkCell, {.width = std::max(1.0f, cell_width - 20)});
            bookmark_row_frame(row[j], cell_width, remove, index);
            rect = cell.end();
        }
        ui::FrameClick click = ui::frame_click(rect, "cell");
        if (click.hovered)
            ui::hover_text(row[j].path);
        if (click.clicked && remove != index) {
            sys::shell_open(row[j].path);
            opened = index;
        }
        ImGui::PopID();
    }
    ImGui::EndGroup();
    return opened;
}

} // namespace orvi
