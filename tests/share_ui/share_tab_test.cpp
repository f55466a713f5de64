// The Internet part of the send tab, drawn in a headless GUI context from an App.

#include "app/app.h"
#include "data/panel_save.h"
#include "share_ui/share_tab.h"
#include "share_ui/share_tab_rules.h"
#include "support/imgui_headless.h"
#include "support/temp_dir.h"
#include "ui/color.h"

#include <gtest/gtest.h>

namespace orvi {
namespace {

namespace fs = std::filesystem;
using testing::HeadlessImGui;

TEST(ShareTabRules, ProgressBarAndLines) {
    // A total of 0 means the size is not known: the bar gets a fixed 0.08 and there is no text
    // line. With a total, the fraction is held between 0.02 and 1, so one byte of a million still
    // shows and 2000 of 1000 does not overrun.
    EXPECT_FLOAT_EQ(share_progress_fraction(0, 0), 0.08f);
    EXPECT_FLOAT_EQ(share_progress_fraction(1, 1'000'000), 0.02f);
    EXPECT_FLOAT_EQ(share_progress_fraction(500, 1000), 0.5f);
    EXPECT_FLOAT_EQ(share_progress_fraction(2000, 1000), 1.0f);
    EXPECT_EQ(share_progress_line(0, 0), std::nullopt);
    EXPECT_EQ(share_progress_line(512, 2 * 1024 * 1024), "512 B / 2.0 MB");

    // Below one full hour the text says "within 1 hour", also at 0. From 1.0 on the hours are
    // rounded, so 23.6 reads as 24.
    EXPECT_EQ(share_expiry_text(0.99), "Hết hạn trong vòng 1 giờ");
    EXPECT_EQ(share_expiry_text(0), "Hết hạn trong vòng 1 giờ");
    EXPECT_EQ(share_expiry_text(1.0), "Hết hạn sau khoảng 1 giờ");
    EXPECT_EQ(share_expiry_text(23.6), "Hết hạn sau khoảng 24 giờ");

    EXPECT_EQ(display_address("  https://share.orvi.app "), "share.orvi.app");
    EXPECT_EQ(display_address("http://127.0.0.1:8080"), "127.0.0.1:8080");
    EXPECT_EQ(display_address("host"), "host");
}

TEST(ShareTabRules, BusyTextByWhatIsStaged) {
    testing::TempDir dir;
    testing::write_file(dir / "a.txt", "a");
    // Only a single regular file is sent without packing. The same file listed twice counts as
    // two, and a missing path gets the packing text because it is not a regular file.
    std::vector<fs::path> one{dir / "a.txt"}, folder{dir.path()}, two{dir / "a.txt", dir / "a.txt"},
        missing{dir / "none"};
    EXPECT_EQ(upload_busy_text(one), "Đang tải lên…");
    EXPECT_EQ(upload_busy_text(folder), "Đang nén và tải lên…");
    EXPECT_EQ(upload_busy_text(two), "Đang nén và tải lên…");
    EXPECT_EQ(upload_busy_text(missing), "Đang nén và tải lên…");
}

TEST(ShareTabRules, InputErrorsStartNoJob) {
    App app;
    app.share_url_input = "host";
    // A token of blanks counts as empty, so the check is refused although the address is filled
    // in.
    app.share_token_input = "  ";
    EXPECT_FALSE(start_share_check(app));
    ShareState state = app.share.snapshot();
    EXPECT_EQ(state.status, (ShareStatus{ShareError{"Nhập địa chỉ máy chủ và mã truy cập"}}));
    EXPECT_TRUE(state.notify);

    // Cleared so that the second refusal has to raise the flag itself.
    app.share.lock()->notify = false;
    app.share_receive_input = " \t ";
    EXPECT_FALSE(start_share_receive(app, "/nonexistent"));
    state = app.share.snapshot();
    EXPECT_EQ(state.status, (ShareStatus{ShareError{"Nhập mã 6 số hoặc dán link"}}));
    EXPECT_TRUE(state.notify);

    // Nothing starts while a job runs, or with nothing staged.
    share_status_set_busy(app.share, "Đang tải về…");
    // A well-formed code and a staged file leave the running job as the only reason for the next
    // two refusals.
    app.share_receive_input = "123456";
    EXPECT_FALSE(start_share_receive(app, "/nonexistent"));
    app.send_files = {"/nonexistent"};
    EXPECT_FALSE(start_share_upload(app));
    app.share.lock()->status = ShareIdle{};
    app.send_files.clear();
    EXPECT_FALSE(start_share_upload(app));
    // Uploading with nothing staged is refused silently: the status stays idle, where empty input
    // fields set an error.
    EXPECT_EQ(app.share.snapshot().status, ShareStatus{ShareIdle{}});
}

// Fixture that draws share_card without a window and records each settings save. Tests change app
// directly, and the change shows from the next frame because draw reads app through this.
class ShareTab : public ::testing::Test {
protected:
    // Points the home, config and data folders into a temporary one, so that saves stay out of the
    // real user's files.
    void SetUp() override {
        setenv("HOME", (home / "home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
        set_save_observer_for_testing([this](const Data& d) { saves.push_back(d); });
        app.data.settings.share_url = "https://saved.example";
        app.data.settings.share_token = "mã-đã-lưu";
    }
    // The observer holds this, so it must be removed before the fixture is destroyed.
    void TearDown() override { set_save_observer_for_testing({}); }

    // The "share" scope has to match the ID that the card pushes; otherwise the hash differs and
    // no item is found.
    static ImGuiID id(const char* name) { return HeadlessImGui::id_in_window(name, "share"); }
    // Draws one frame for each point of a 6-pixel grid, about 10,900 for the 560 x 700 display. It
    // leaves the draw data of its last frame behind, which vertices() can read.
    bool drawn(const char* name) { return gui.find_item(id(name), draw, 6).has_value(); }
    void click(const char* name) {
        auto at = gui.find_item(id(name), draw, 4);
        // A failed ASSERT returns from this helper only; the calling test goes on with its next
        // line.
        ASSERT_TRUE(at.has_value()) << name << " not drawn";
        gui.click(*at, draw);
    }
    // Vertices of one colour in the last frame.
    static int vertices(ui::Color color) {
        ImU32 c = ImGui::ColorConvertFloat4ToU32(ui::straight_color(color));
        int n = 0;
        ImDrawData* data = ImGui::GetDrawData();
        for (int i = 0; i < data->CmdListsCount; ++i)
            for (const auto& v : data->CmdLists[i]->VtxBuffer)
                n += v.col == c;
        return n;
    }
    void set_status(ShareStatus status) { app.share.lock()->status = std::move(status); }

    testing::TempDir home;
    HeadlessImGui gui{ImVec2(560, 700)};
    App app;
    std::vector<Data> saves;
    std::function<void()> draw = [this] { share_card(app, 0); };
    static constexpr ui::Color warning{230, 186, 90, 255};
};

TEST_F(ShareTab, UploadRowAndWarningOnlyWithStagedFiles) {
    // The code switch is on from the start, so the missing warning can only come from the empty
    // file list. Further down the files stay and the switch goes off, which hides the warning as
    // well.
    app.data.settings.share_with_code = true;
    gui.frame(draw);
    EXPECT_FALSE(drawn("Tải lên lấy link"));
    EXPECT_EQ(vertices(warning), 0);
    EXPECT_TRUE(drawn("Nhận"));

    app.send_files = {"/tmp/a.txt"};
    gui.frame(draw);
    EXPECT_GT(vertices(warning), 0);
    EXPECT_TRUE(drawn("Tải lên lấy link"));
    EXPECT_TRUE(drawn("Kèm mã 6 số"));
    app.data.settings.share_with_code = false;
    gui.frame(draw);
    EXPECT_EQ(vertices(warning), 0);
}

TEST_F(ShareTab, TheCodeSwitchSavesAtOnceAndIsLockedWhileBusy) {
    app.send_files = {"/tmp/a.txt"};
    app.data.settings.share_with_code = true;
    gui.frame(draw);
    click("Kèm mã 6 số");
    EXPECT_FALSE(app.data.settings.share_with_code);
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_FALSE(saves[0].settings.share_with_code);

    set_status(ShareBusy{"Đang tải lên…", 0, 0});
    gui.frame(draw);
    click("Kèm mã 6 số");
    EXPECT_FALSE(app.data.settings.share_with_code) << "locked while a job runs";
    EXPECT_EQ(saves.size(), 1u);
    // The code is valid, so only the busy state can stop the receive. A started job would replace
    // the status text compared below.
    app.share_receive_input = "123456";
    click("Nhận");
    EXPECT_EQ(app.share.snapshot().status, (ShareStatus{ShareBusy{"Đang tải lên…", 0, 0}}))
        << "no job started";
}

TEST_F(ShareTab, ChangeFillsTheFormWithTheSavedServer) {
    // Unsaved text in both fields shows that opening the form overwrites them with the saved
    // settings.
    app.share_url_input = "chưa lưu";
    app.share_token_input = "chưa lưu";
    gui.frame(draw);
    click("Đổi");
    EXPECT_TRUE(app.share_setup);
    EXPECT_EQ(app.share_url_input, "https://saved.example");
    EXPECT_EQ(app.share_token_input, "mã-đã-lưu");
}

TEST_F(ShareTab, TheFormShowsResultsButNoReceiveRow) {
    app.share_setup = true;
    set_status(ShareSent{"https://h/s/id#key", "123456", 3});
    gui.frame(draw);
    EXPECT_TRUE(drawn("Chép link"));
    EXPECT_TRUE(drawn("Lưu & kiểm tra"));
    EXPECT_FALSE(drawn("Nhận"));
    EXPECT_FALSE(drawn("Đổi"));

    // An empty token makes the button end in the input error, which replaces the sent result
    // without starting a job.
    app.share_token_input.clear();
    click("Lưu & kiểm tra");
    EXPECT_EQ(app.share.snapshot().status, (ShareStatus{ShareError{"Nhập địa chỉ máy chủ và mã truy cập"}}));

    app.share_setup = false;
    set_status(ShareReceived{"a.pdf"});
    gui.frame(draw);
    EXPECT_TRUE(drawn("Nhận"));
    EXPECT_TRUE(drawn("Mở thư mục"));
}

TEST_F(ShareTab, EveryStatusDraws) {
    const ShareStatus statuses[] = {
        ShareIdle{},
        ShareBusy{"Đang tải về…", 0, 0},
        ShareBusy{"Đang tải về…", 1, 1'000'000},
        ShareSent{"https://h/s/id#key", std::nullopt, 0.5},
        ShareReceived{"ảnh.zip"},
        ShareError{"Máy chủ trả lỗi 500"},
    };
    for (bool setup : {false, true}) {
        app.share_setup = setup;
        for (const auto& status : statuses) {
            set_status(status);
            // Two frames for each of the 12 combinations, since ImGui sizes some things from what
            // it measured in the frame before.
            gui.frame(draw);
            gui.frame(draw);
        }
    }
    // Drawing alone must not write the settings, whatever the status.
    EXPECT_TRUE(saves.empty());
}

} // namespace
} // namespace orvi
