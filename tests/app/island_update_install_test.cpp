// The frame update's part of the self-update: the notice of a ready version and the automatic
// install after a minute without activity.

#include "island_frame_fixture.h"

#include "support/process.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "update/update_status.h"

#include <filesystem>

namespace orvi::testing {
namespace {

namespace fs = std::filesystem;
using namespace update_state;

// Starts each test with a version ready to install. The installer is a small shell script that
// creates the file mark, so a test can tell a real start from a mere change of state.
class IslandUpdate : public IslandFrame {
protected:
    void SetUp() override {
        IslandFrame::SetUp();
        env.set("XDG_CONFIG_HOME", (dir / "config").string());
        env.set("HOME", (dir / "home").string());
        installer = dir / "Orvi-Setup-0.2.0.run";
        mark = dir / "started";
        write_file(installer, "#!/bin/sh\ntouch '" + mark.string() + "'\n");
        auto file = sys::InstallerFile::open(installer);
        ASSERT_TRUE(file) << file.error();
        // The status holds the opened installer as well as its path, and shares ownership of it
        // through the pointer.
        app.update.lock()->status =
            Ready{"0.2.0", "", installer, std::make_shared<const sys::InstallerFile>(std::move(*file))};
        app.data.settings.auto_dormant = false;
    }
    // The script runs in a process of its own, so its mark may appear some time after the frame
    // returns; this polls for up to 30 s.
    bool started() {
        return wait_until([&] { return fs::exists(mark); }, std::chrono::seconds(30));
    }
    bool installing() { return std::holds_alternative<Installing>(app.update.lock()->status); }

    TempDir dir;
    ScopedEnv env;
    fs::path installer, mark;
};

TEST_F(IslandUpdate, AReadyVersionIsAnnouncedOnce) {
    app.data.settings.auto_update = false;
    frame(1.0, {.pointer = away});
    ASSERT_TRUE(app.notice.has_value());
    EXPECT_EQ(app.notice->title, "Có bản Orvi 0.2.0");
    EXPECT_EQ(app.notice->body, "Cập nhật ở tab Công cụ");
    app.notice.reset();
    frame(2.0, {.pointer = away});
    EXPECT_FALSE(app.notice.has_value()) << "announced once per version";
    // Far more than a minute has passed by now, so it is the setting and not the time that holds
    // the install back.
    frame(500.0, {.pointer = away});
    EXPECT_FALSE(installing()) << "nothing is installed with auto_update off";
}

TEST_F(IslandUpdate, InstallsAfterAMinuteWithoutActivityAndCloses) {
    ui::Frame early = frame(1.0, {.pointer = away});
    EXPECT_FALSE(installing());
    EXPECT_FALSE(early.commands.close);
    ASSERT_TRUE(early.earliest_repaint.has_value());
    // The waiting update asks for its own next frame, at most 20 s ahead, so the end of the minute
    // is noticed without any input.
    EXPECT_LE(*early.earliest_repaint, 20.0);

    // Open (or hovered) keeps it waiting, however long.
    app.expanded = true;
    app.pinned = true;
    frame(200.0, {.pointer = away});
    EXPECT_FALSE(installing());
    app.expanded = false;
    app.pinned = false;
    app.notice.reset();
    // Restarts the minute at 200: the frame at 259 is 59 s later and must wait, the one at 261 is
    // 61 s later and installs.
    app.last_activity = 200.0;
    frame(259.0, {.pointer = away});
    EXPECT_FALSE(installing()) << "not before 60 s without activity";

    ui::Frame late = frame(261.0, {.pointer = away});
    EXPECT_TRUE(installing());
    EXPECT_TRUE(late.commands.close);
    EXPECT_TRUE(started());
    EXPECT_TRUE(fs::exists(dir / "config" / "Orvi" / "data.json")) << "the data is saved before the start";
}

TEST_F(IslandUpdate, AnInstallerStartedFromTheRowClosesTheIslandOnTheNextFrame) {
    // Only the state is set, as if the start had come from elsewhere. The close command follows at
    // 1.0 s, with no minute to wait.
    app.update.lock()->status = Installing{};
    EXPECT_TRUE(frame(1.0, {.pointer = away}).commands.close);
}

} // namespace
} // namespace orvi::testing
