/*
 * Checks the update row's wording, colour and button for each status, and the settings row for the
 * dot by drawing it. The first test needs no window, as it compares returned values. The second
 * draws frames without a screen, clicks the checkbox and looks at the vertex colours and at the
 * saves reported to an observer.
 */
#include "update_ui/update_rows.h"

#include "data/panel_save.h"
#include "support/imgui_headless.h"

#include <gtest/gtest.h>

namespace orvi {
namespace {

using namespace update_state;

TEST(UpdateStateText, EveryStatusHasItsTextAndColour) {
    struct Case {
        UpdateStatus status;
        std::string text;
        ui::Color color;
        UpdateButton button;
    };
    const ui::Color grey{140, 150, 175, 255}, green{60, 210, 130, 255}, blue{45, 160, 255, 255},
        orange{230, 120, 90, 255};
    // The last row shows that the limit of 60 characters applies to the failure's message, not to
    // the prefix before it.
    const Case cases[] = {
        {Waiting{}, "Sẽ kiểm tra bản mới sau ít giây", grey, UpdateButton::CheckNow},
        {Checking{}, "Đang kiểm tra…", grey, UpdateButton::None},
        {UpToDate{}, "Đã là bản mới nhất", green, UpdateButton::CheckNow},
        {Downloading{"0.2.0", 42}, "Đang tải bản 0.2.0… 42%", blue, UpdateButton::None},
        {Ready{"0.2.0", "", "/x", nullptr}, "Bản 0.2.0 đã sẵn sàng", blue, UpdateButton::UpdateNow},
        {Installing{}, "Đang cập nhật, Orvi sẽ tự mở lại…", blue, UpdateButton::None},
        {Failed{"hỏng"}, "Không kiểm tra được: hỏng", orange, UpdateButton::CheckNow},
        {Failed{std::string(70, 'x')}, "Không kiểm tra được: " + std::string(60, 'x') + "…", orange,
         UpdateButton::CheckNow},
    };
    for (const Case& c : cases) {
        UpdateStateText t = update_state_text(c.status);
        EXPECT_EQ(t.text, c.text);
        EXPECT_EQ(t.color, c.color) << c.text;
        EXPECT_EQ(update_button_kind(c.status), c.button) << c.text;
    }
}

// Text carries its colour in its vertices, so a count above zero means something was drawn in
// exactly this colour. It reads the last finished frame, so one has to be drawn first.
int vertices_of(ImU32 color) {
    int n = 0;
    ImDrawData* data = ImGui::GetDrawData();
    for (int i = 0; i < data->CmdListsCount; ++i)
        for (const auto& v : data->CmdLists[i]->VtxBuffer)
            n += v.col == color;
    return n;
}

TEST(DotSettings, TheSecondsAreGreyedWhileTheDotIsOffAndSwitchingItOnSaves) {
    testing::HeadlessImGui gui;
    std::vector<Data> saves;
    set_save_observer_for_testing([&](const Data& d) { saves.push_back(d); });
    Data data;
    data.settings.auto_dormant = false;
    auto draw = [&] { dot_settings(data); };
    gui.frame(draw);
    const ImU32 bright = IM_COL32(236, 240, 250, 255), grey = IM_COL32(140, 150, 175, 255);
    EXPECT_GT(vertices_of(grey), 0) << "\"không dùng\" is grey while the dot is off";
    EXPECT_EQ(vertices_of(bright), 0);

    ImGuiID check = 0;
    gui.frame([&] {
        draw();
        // An ID depends on the window and ID stack it is asked in, so it is taken inside a frame,
        // after the row is drawn.
        check = ImGui::GetID("Tự thu nhỏ thành chấm mờ sau");
    });
    auto box = gui.find_item(check, draw);
    ASSERT_TRUE(box.has_value());
    gui.click(*box, draw);
    EXPECT_TRUE(data.settings.auto_dormant);
    // One click makes one save; the frames drawn before it save nothing.
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_TRUE(saves.back().settings.auto_dormant);
    // A fresh frame, so that the colours counted come from the setting as it is after the click.
    gui.frame(draw);
    EXPECT_GT(vertices_of(bright), 0) << "\"không dùng\" is bright once the dot is on";
    // The observer holds a reference to the local saves, so it is removed before the test returns.
    set_save_observer_for_testing({});
}

} // namespace
} // namespace orvi
