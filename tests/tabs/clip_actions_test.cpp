/*
 * Checks what a frame's clicks on the clipboard list do to the App: pinning, deleting or copying
 * back. Clicks carry item ids, not positions, and apply_clip_clicks() gets record_write in place
 * of a real clipboard writer, so the tests can see which items were written and make a write fail.
 * The last test covers existing_final_paths(), which filters and resolves a list of file paths.
 */
#include "app/app.h"
#include "clipboard/clip_hash.h"
#include "tabs/clip_actions.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace orvi {
namespace {

// Shared by record_write and the tests at namespace scope, so SetUp must reset both or one test
// would see another's writes.
std::vector<std::uint64_t> written; // ids the fake writer was given
bool writer_succeeds = true;

// Logs the id before reporting the result, so a failed attempt is recorded too.
bool record_write(const ClipEntry& item) {
    written.push_back(item.id);
    return writer_succeeds;
}

ClipEntry text_item(std::uint64_t id, const std::string& text, bool pinned = false) {
    return ClipEntry{text, std::chrono::steady_clock::now(), id, clip_hash(text), pinned};
}

ClipRowClicks clicks(std::optional<std::uint64_t> pin, std::optional<std::uint64_t> remove,
                     std::optional<std::uint64_t> copy) {
    ClipRowClicks c;
    c.pin = pin;
    c.remove = remove;
    c.copy = copy;
    return c;
}

class ClipActions : public ::testing::Test {
protected:
    void SetUp() override {
        written.clear();
        writer_succeeds = true;
        // Set before any action runs, so that a settings folder looked up through these variables
        // lies in the temporary one.
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "APPDATA"})
            env.set(name, home.path().string());
        app.clipboard = true;
        // Ids run opposite to positions: id 3 is at index 0 and id 1 at index 2. Only item 2 is
        // pinned, in step with the saved pins below.
        app.clips = {text_item(3, "https://c"), text_item(2, "b", true), text_item(1, "a")};
        app.data.pins = {"b"};
    }
    testing::TempDir home;
    testing::ScopedEnv env;
    App app;
};

TEST_F(ClipActions, OneActionPerFramePinFirstThenDeletionThenCopy) {
    // All three clicks arrive together, but only the pin of item 1 takes effect; the deletion of 3
    // and the copy of 2 are dropped, not kept for the next frame.
    apply_clip_clicks(app, clicks(1, 3, 2), 1.0, record_write);
    EXPECT_TRUE(app.clips[2].pinned);
    EXPECT_EQ(app.clips.size(), 3u);
    EXPECT_TRUE(written.empty());
    EXPECT_EQ(app.data.pins, (std::vector<std::string>{"b", "a"}));

    apply_clip_clicks(app, clicks(std::nullopt, 3, 2), 2.0, record_write);
    EXPECT_EQ(app.clips.size(), 2u);
    EXPECT_TRUE(written.empty());

    apply_clip_clicks(app, clicks(std::nullopt, std::nullopt, 2), 3.0, record_write);
    EXPECT_EQ(written, std::vector<std::uint64_t>{2});
}

TEST_F(ClipActions, PinSwitchSyncsThePins) {
    apply_clip_clicks(app, clicks(2, std::nullopt, std::nullopt), 1.0, record_write);
    EXPECT_FALSE(app.clips[1].pinned);
    EXPECT_TRUE(app.data.pins.empty());
    apply_clip_clicks(app, clicks(3, std::nullopt, std::nullopt), 1.0, record_write);
    EXPECT_EQ(app.data.pins, std::vector<std::string>{"https://c"});
}

TEST_F(ClipActions, DeletingSyncsPinsOnlyForAPinnedItem) {
    // This text matches no item, so it survives only while the pins are not rebuilt. Deleting
    // unpinned item 1 leaves it alone; deleting pinned item 2 rebuilds the list from the remaining
    // items, none of them pinned.
    app.data.pins = {"không đổi"};
    apply_clip_clicks(app, clicks(std::nullopt, 1, std::nullopt), 1.0, record_write);
    EXPECT_EQ(app.clips.size(), 2u);
    EXPECT_EQ(app.data.pins, std::vector<std::string>{"không đổi"});
    apply_clip_clicks(app, clicks(std::nullopt, 2, std::nullopt), 1.0, record_write);
    EXPECT_TRUE(app.data.pins.empty());
    // A click on an item that is gone changes nothing.
    apply_clip_clicks(app, clicks(std::nullopt, 2, std::nullopt), 1.0, record_write);
    EXPECT_EQ(app.clips.size(), 1u);
}

TEST_F(ClipActions, CopyBackAnnouncesOnlyASuccessfulWrite) {
    apply_clip_clicks(app, clicks(std::nullopt, std::nullopt, 3), 4.0, record_write);
    ASSERT_TRUE(app.notice.has_value());
    EXPECT_EQ(app.notice->title, "Đã chép lại");
    EXPECT_EQ(app.notice->body, "Link");

    // Cleared so that a notice found after the next call can only come from that call.
    app.notice.reset();
    writer_succeeds = false;
    apply_clip_clicks(app, clicks(std::nullopt, std::nullopt, 1), 5.0, record_write);
    EXPECT_FALSE(app.notice.has_value());

    // Without a clipboard this run, nothing is tried.
    written.clear();
    app.clipboard = false;
    // The writer would succeed again, so only the clipboard flag can account for the missing write
    // and notice.
    writer_succeeds = true;
    apply_clip_clicks(app, clicks(std::nullopt, std::nullopt, 1), 6.0, record_write);
    EXPECT_TRUE(written.empty());
    EXPECT_FALSE(app.notice.has_value());
    EXPECT_EQ(app.clips.size(), 3u);
}

TEST_F(ClipActions, FileListsKeepOnlyExistingPathsResolved) {
    testing::TempDir dir;
    testing::write_file(dir / "tệp.txt", "x");
    std::filesystem::create_directory(dir / "thư mục");
    std::filesystem::create_symlink(dir / "tệp.txt", dir / "liên kết");
    // The temporary folder's own path may contain links, so the expected paths start from its
    // resolved form.
    auto real = std::filesystem::canonical(dir.path());
    auto paths =
        existing_final_paths({(dir / "thư mục" / ".." / "tệp.txt").string(), (dir / "mất.txt").string(),
                              (dir / "liên kết").string(), (dir / "thư mục").string()});
    // Four paths go in and three come out in the same order: the missing one is dropped, and the
    // link resolves to the same file as the first, with the duplicate kept.
    EXPECT_EQ(paths, (std::vector<std::string>{(real / "tệp.txt").string(), (real / "tệp.txt").string(),
                                               (real / "thư mục").string()}));
    EXPECT_TRUE(existing_final_paths({(dir / "mất").string()}).empty());
}

} // namespace
} // namespace orvi
