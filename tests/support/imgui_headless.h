#pragma once
// A headless Dear ImGui context for driving panels in tests: no window, no GL. Frames run the
// given drawing inside one full-size window; the pointer is moved and pressed through ImGuiIO.
// Header-only, for test executables that link an ImGui-using module.

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>

namespace orvi::testing {

class HeadlessImGui {
public:
    explicit HeadlessImGui(ImVec2 size = ImVec2(660, 440)) : m_size(size) {
        m_context = ImGui::CreateContext();
        ImGuiIO &io = ImGui::GetIO();
        io.DisplaySize = size;
        io.IniFilename = nullptr;
        io.LogFilename = nullptr;
        io.DeltaTime = 1.0f / 60.0f;
        io.KeyMap[ImGuiKey_Enter] = enter_key;
        io.KeyMap[ImGuiKey_Backspace] = 8;
        io.KeyMap[ImGuiKey_Tab] = 9;
        unsigned char *pixels = nullptr;
        int w = 0, h = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
        ImGui::GetStyle().WindowPadding = ImVec2(0, 0);
        io.MousePos = ImVec2(-1000, -1000);
    }
    ~HeadlessImGui() { ImGui::DestroyContext(m_context); }
    HeadlessImGui(const HeadlessImGui &) = delete;
    HeadlessImGui &operator=(const HeadlessImGui &) = delete;

    static constexpr int enter_key = 13;

    // One frame: `draw` runs inside a borderless window covering the display.
    void frame(const std::function<void()> &draw) {
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(m_size);
        ImGui::Begin("panel", nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings |
                         ImGuiWindowFlags_NoMove);
        draw();
        ImGui::End();
        ImGui::Render();
        ImGui::GetIO().KeysDown[enter_key] = false;
    }

    void move_mouse(ImVec2 pos) { ImGui::GetIO().MousePos = pos; }

    // Hover, press, release: three frames, the click lands in the last one.
    void click(ImVec2 pos, const std::function<void()> &draw) {
        ImGuiIO &io = ImGui::GetIO();
        io.MousePos = pos;
        io.MouseDown[0] = false;
        frame(draw);
        io.MouseDown[0] = true;
        frame(draw);
        io.MouseDown[0] = false;
        frame(draw);
    }

    void type(const std::string &text, const std::function<void()> &draw) {
        ImGui::GetIO().AddInputCharactersUTF8(text.c_str());
        frame(draw);
    }

    void press_enter(const std::function<void()> &draw) {
        ImGui::GetIO().KeysDown[enter_key] = true;
        frame(draw);
    }

    // Where the item `id` is hovered: the centre of the points of a grid (step `step`) over
    // the display at which ImGui reports it as the hovered item; none when it is not drawn.
    std::optional<ImVec2> find_item(ImGuiID id, const std::function<void()> &draw, float step = 4) {
        return find_item_in(id, draw, ImVec4(0, 0, m_size.x, m_size.y), step);
    }
    // The same, searching only the rectangle (x0, y0, x1, y1).
    std::optional<ImVec2> find_item_in(ImGuiID id, const std::function<void()> &draw, ImVec4 area,
                                       float step = 4) {
        ImVec2 saved = ImGui::GetIO().MousePos;
        float min_x = 1e9f, min_y = 1e9f, max_x = -1e9f, max_y = -1e9f;
        bool found = false;
        for (float y = area.y + step / 2; y < area.w; y += step) {
            for (float x = area.x + step / 2; x < area.z; x += step) {
                ImGui::GetIO().MousePos = ImVec2(x, y);
                frame(draw);
                if (ImGui::GetCurrentContext()->HoveredId == id) {
                    found = true;
                    min_x = std::min(min_x, x), max_x = std::max(max_x, x);
                    min_y = std::min(min_y, y), max_y = std::max(max_y, y);
                }
            }
        }
        ImGui::GetIO().MousePos = saved;
        if (!found)
            return std::nullopt;
        return ImVec2((min_x + max_x) / 2, (min_y + max_y) / 2);
    }

    // The id that `name` has inside the test window under the given ID stack.
    template <typename... Scopes> static ImGuiID id_in_window(const char *name, Scopes... scopes) {
        ImGuiID id = 0;
        ImGui::NewFrame();
        ImGui::Begin("panel", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        (ImGui::PushID(scopes), ...);
        id = ImGui::GetID(name);
        (((void)scopes, ImGui::PopID()), ...);
        ImGui::End();
        ImGui::EndFrame();
        return id;
    }

private:
    ImGuiContext *m_context = nullptr;
    ImVec2 m_size;
};

} // namespace orvi::testing
