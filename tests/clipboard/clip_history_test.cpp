/*
 * Exercises the clipboard history as a list of entries, newest first, with a separate map from
 * entry id to thumbnail texture. Entries come in from the watcher, from another device or from
 * saved pins, and equal content is recognised by its hash. The tests feed entries in by hand with
 * chosen ids and then compare the order of ids that is left. Textures are plain numbers here, and
 * a recording callback shows which were handed back. Three id ranges keep the sources apart: small
 * numbers for the watcher, from 2^62 for received texts and from 2^63 for restored pins.
 */
#include "app/app.h"
#include "app/clip_steps.h"
#include "clipboard/clip_hash.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace orvi {
namespace {

// Global so that the plain function below can reach it. It outlives each test, so SetUp clears it,
// and so does the one test that runs several cases.
std::vector<std::uintptr_t> released; // textures handed back by the rules under test

void record_release(std::uintptr_t texture) {
    released.push_back(texture);
}

// The hash is computed from the text as given, so two items with equal text match whatever their
// ids.
ClipEntry text_item(std::uint64_t id, const std::string& text, bool pinned = false) {
    return ClipEntry{text, std::chrono::steady_clock::now(), id, clip_hash(text), pinned};
}

// An image of 2 × 1 pixels, four bytes each. The seed sits in both pixels, so different seeds give
// different content.
ClipEntry image_item(std::uint64_t id, std::uint8_t seed, bool pinned = false) {
    ClipImage image{2, 1,
                    std::make_shared<const std::vector<std::uint8_t>>(
                        std::vector<std::uint8_t>{seed, 1, 2, 255, 3, seed, 4, 255})};
    ClipContent content = image;
    return ClipEntry{content, std::chrono::steady_clock::now(), id, clip_content_hash(content), pinned};
}

ClipEntry files_item(std::uint64_t id, std::vector<std::string> paths, bool pinned = false) {
    ClipContent content = ClipFiles{std::move(paths)};
    return ClipEntry{content, std::chrono::steady_clock::now(), id, clip_content_hash(content), pinned};
}

// Reduces the history to its ids in order, so that one comparison checks which items stayed and
// where.
std::vector<std::uint64_t> ids(const App& app) {
    std::vector<std::uint64_t> out;
    for (const auto& item : app.clips)
        out.push_back(item.id);
    return out;
}

class ClipHistory : public ::testing::Test {
protected:
    void SetUp() override {
        released.clear();
        // Pins are saved: keep every data file inside the test's own folder.
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "APPDATA"})
            env.set(name, home.path().string());
    }
    // Declared first and so destroyed last, after the environment that points to it and the app.
    testing::TempDir home;
    testing::ScopedEnv env;
    App app;
};

struct DuplicateCase {
    const char* name;
    ClipEntry first;
    ClipEntry again; // same content, new watcher id
};

// A copy of known content takes the old item's place in the list out and goes on top under the new
// watcher id, while the pin carries over from the old one. In the pinned cases the second entry
// arrives unpinned, so a pin at the end can only have been inherited.
TEST_F(ClipHistory, CopyingAgainMovesTheItemToTheTopWithItsPinAndNoSecondNotice) {
    std::vector<DuplicateCase> cases = {
        {"text", text_item(1, "xin chào"), text_item(3, "xin chào")},
        {"pinned text", text_item(1, "ghim", true), text_item(3, "ghim")},
        {"image", image_item(1, 7), image_item(3, 7)},
        {"pinned image", image_item(1, 7, true), image_item(3, 7)},
        {"files", files_item(1, {"/a", "/b"}), files_item(3, {"/a", "/b"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs an empty history; the fixture's own app would carry items over.
        App fresh;
        released.clear();
        add_watcher_entry(fresh, c.first, 1.0, record_release);
        ASSERT_TRUE(fresh.notice.has_value());
        EXPECT_EQ(fresh.notice->title, "Đã sao chép");
        // Puts another item on top, so the repeated copy really has to move from second place to
        // first.
        add_watcher_entry(fresh, text_item(2, "khác"), 2.0, record_release);
        // Made-up handles under the ids of the two items; 101 belongs to the one about to be
        // replaced.
        fresh.clip_textures[1] = 101;
        fresh.clip_textures[2] = 102;
        fresh.notice.reset();

        add_watcher_entry(fresh, c.again, 3.0, record_release);
        EXPECT_FALSE(fresh.notice.has_value());
        EXPECT_EQ(ids(fresh), (std::vector<std::uint64_t>{3, 2}));
        EXPECT_EQ(fresh.clips.front().pinned, c.first.pinned);
        // The old item's thumbnail goes with it; the other item's stays.
        EXPECT_FALSE(fresh.clip_textures.contains(1));
        EXPECT_TRUE(fresh.clip_textures.contains(2));
        EXPECT_EQ(released, std::vector<std::uintptr_t>{101});
    }
}

TEST_F(ClipHistory, OnlyTheFirstEqualItemIsReplaced) {
    // Two items with one hash can exist (a received text beside a pinned equal); a copy takes the newer.
    app.clips = {text_item(5, "a"), text_item(4, "b"), text_item(3, "a", true)};
    add_watcher_entry(app, text_item(6, "a"), 1.0, record_release);
    // Id 5 is gone and the pinned id 3 stays. The new item takes its pin from the one it replaced,
    // which had none, and not from the pinned equal.
    EXPECT_EQ(ids(app), (std::vector<std::uint64_t>{6, 4, 3}));
    EXPECT_FALSE(app.clips.front().pinned);
}

// The kind comes from the content: a text that starts with a lower-case https address is a link,
// while the same in capitals counts as plain text.
TEST_F(ClipHistory, NewItemsAnnounceTheirKind) {
    struct Case {
        ClipEntry entry;
        const char* body;
    };
    std::vector<Case> cases = {
        {text_item(1, "https://orvi.app/x"), "Link"},
        {text_item(2, "HTTP://ORVI.APP"), "Văn bản"},
        {image_item(3, 1), "Ảnh"},
        {files_item(4, {"/x"}), "Tệp"},
    };
    for (const auto& c : cases) {
        add_watcher_entry(app, c.entry, 10.0, record_release);
        ASSERT_TRUE(app.notice.has_value());
        EXPECT_EQ(app.notice->title, "Đã sao chép");
        EXPECT_EQ(app.notice->body, c.body);
        EXPECT_DOUBLE_EQ(app.notice->until, 11.8);
    }
}

// Two limits apply to unpinned items, 60 in all and 6 images among them, and the newest are kept.
// Each case builds its list newest first and notes the ids that should stay while doing so.
TEST_F(ClipHistory, TrimKeepsSixtyUnpinnedItemsAndSixUnpinnedImages) {
    struct Case {
        const char* name;
        std::vector<ClipEntry> clips; // newest first
        std::vector<std::uint64_t> kept;
    };
    std::vector<Case> cases;
    {
        Case c{"61 texts: the oldest goes", {}, {}};
        for (std::uint64_t i = 61; i >= 1; --i) {
            c.clips.push_back(text_item(i, "t" + std::to_string(i)));
            if (i >= 2)
                c.kept.push_back(i);
        }
        cases.push_back(c);
    }
    {
        Case c{"7 images among 3 texts: the oldest image goes", {}, {}};
        for (std::uint64_t i = 10; i >= 1; --i) {
            // Id 10 is a text too, which leaves seven images with id 1 as the oldest. Ten items
            // are far below 60, so only the image limit can drop one.
            bool image = i % 10 != 0 && i != 5 && i != 3; // ids 9 8 7 6 4 2 1 are images
            c.clips.push_back(image ? image_item(i, static_cast<std::uint8_t>(i))
                                    : text_item(i, std::to_string(i)));
            if (i != 1)
                c.kept.push_back(i);
        }
        cases.push_back(c);
    }
    {
        // An image dropped by the image limit still takes one of the 60 places.
        Case c{"7 images then 54 texts", {}, {}};
        std::uint64_t id = 100;
        for (int i = 0; i < 7; ++i, --id) {
            c.clips.push_back(image_item(id, static_cast<std::uint8_t>(i)));
            if (i < 6)
                c.kept.push_back(id);
        }
        for (int i = 0; i < 54; ++i, --id) {
            c.clips.push_back(text_item(id, "t" + std::to_string(i)));
            // The seven images use up places 1 to 7, although the seventh is dropped. The texts
            // then have places 8 to 60, which is 53 of the 54.
            if (i < 53)
                c.kept.push_back(id);
        }
        cases.push_back(c);
    }
    {
        // 69 pinned items (10 of them images) among 62 unpinned texts and 6 unpinned images.
        Case c{"pinned items stay whatever their number", {}, {}};
        std::uint64_t id = 1000;
        std::size_t unpinned = 0;
        for (int i = 0; i < 137; ++i, --id) {
            bool pinned = i % 2 == 0;
            // Pinned items are the even i, 69 of them, and every seventh of these is an image. An
            // unpinned image needs i % 11 == 1: i = 1, 23, 45, 67, 89 and 111 qualify. At 133
            // there are already 66 unpinned items, so it becomes a text and the image limit of six
            // is never passed.
            bool image = pinned ? (i / 2) % 7 == 0 : i % 11 == 1 && unpinned < 60;
            c.clips.push_back(image ? image_item(id, static_cast<std::uint8_t>(i), pinned)
                                    : text_item(id, "p" + std::to_string(i), pinned));
            if (pinned) {
                c.kept.push_back(id);
            } else if (++unpinned <= 60) {
                c.kept.push_back(id);
            }
        }
        cases.push_back(c);
    }
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        App fresh;
        fresh.clips = c.clips;
        trim_history(fresh, record_release);
        EXPECT_EQ(ids(fresh), c.kept);
    }
}

TEST_F(ClipHistory, TrimDropsThumbnailsOfItemsThatLeft) {
    app.clips = {image_item(3, 3), image_item(2, 2)};
    // Ids 1 and 9 have a texture but no item in the history, so theirs must be handed back exactly
    // once each.
    app.clip_textures = {{3, 303}, {2, 202}, {1, 101}, {9, 909}};
    trim_history(app, record_release);
    EXPECT_EQ(app.clip_textures, (std::map<std::uint64_t, std::uintptr_t>{{3, 303}, {2, 202}}));
    // Sorted first, so the test does not depend on the order in which textures are handed back.
    std::sort(released.begin(), released.end());
    EXPECT_EQ(released, (std::vector<std::uintptr_t>{101, 909}));
}

TEST_F(ClipHistory, TheFrameTakesEveryWaitingItemInArrivalOrderThenTrims) {
    auto channel = make_channel<ClipEntry>();
    app.clip_rx = std::move(channel.receiver);
    take_clipboard_items(app, 1.0); // nothing waiting: nothing changes, nothing blocks
    EXPECT_TRUE(app.clips.empty());
    for (std::uint64_t id = 1; id <= 62; ++id)
        channel.sender.send(text_item(id, "t" + std::to_string(id)));
    // Replaces id 1, so 62 different texts are left with ids 63 down to 2. Trimming to 60 takes
    // off ids 2 and 3.
    channel.sender.send(text_item(63, "t1")); // the first text copied again
    take_clipboard_items(app, 2.0);
    ASSERT_EQ(app.clips.size(), 60u);
    EXPECT_EQ(app.clips.front().id, 63u);
    EXPECT_EQ(app.clips[1].id, 62u);
    EXPECT_EQ(app.clips.back().id, 4u); // t2 and t3 were the oldest
    EXPECT_FALSE(app.clip_rx.try_recv());
}

// Unlike a watcher copy, a received text removes every unpinned equal: both id 3 and id 1 go. A
// pinned equal is neither removed nor moved, and the new item comes in above it without a pin.
TEST_F(ClipHistory, ReceivedTextsReplaceUnpinnedEqualsAndSitBesidePinnedOnes) {
    app.clips = {text_item(3, "chào"), text_item(2, "ghim", true), text_item(1, "chào")};
    add_received_text(app, "Máy Lan", "chào", 5.0);
    ASSERT_EQ(app.clips.size(), 2u);
    EXPECT_EQ(app.clips[0].id, 1ull << 62);
    EXPECT_EQ(std::get<std::string>(app.clips[0].content), "chào");
    EXPECT_FALSE(app.clips[0].pinned);
    EXPECT_EQ(app.clips[0].hash, clip_hash("chào"));
    ASSERT_TRUE(app.notice.has_value());
    EXPECT_EQ(app.notice->title, "Nhận chữ");
    EXPECT_EQ(app.notice->body, "Máy Lan");

    add_received_text(app, "Máy Lan", "ghim", 6.0);
    // Received ids count up from 2^62, so the second text gets the next one.
    EXPECT_EQ(ids(app), (std::vector<std::uint64_t>{(1ull << 62) + 1, 1ull << 62, 2}));
    EXPECT_TRUE(app.clips[2].pinned);
}

TEST_F(ClipHistory, PinsRestoreInOrderWithTheirOwnIds) {
    auto items = restore_pins({"mới nhất", "giữa", "cũ"});
    ASSERT_EQ(items.size(), 3u);
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The first pin in the list gets the lowest id, and the list order is kept as the history
        // order.
        EXPECT_EQ(items[i].id, (1ull << 63) + i);
        EXPECT_TRUE(items[i].pinned);
        EXPECT_EQ(items[i].hash, clip_hash(std::get<std::string>(items[i].content)));
    }
    EXPECT_EQ(std::get<std::string>(items[0].content), "mới nhất");
    EXPECT_EQ(std::get<std::string>(items[2].content), "cũ");
    EXPECT_TRUE(restore_pins({}).empty());
}

// Only pinned texts are saved; pinned images and file lists are left out. The saved list is
// rebuilt from the history and not added to, so "cũ", which has no item, disappears.
TEST_F(ClipHistory, SyncPinsKeepsPinnedTextsInHistoryOrder) {
    app.clips = {image_item(6, 1, true),      text_item(5, "B", true), text_item(4, "C"),
                 files_item(3, {"/f"}, true), text_item(2, "A", true), text_item(1, "D")};
    app.data.pins = {"cũ"};
    sync_pins(app);
    EXPECT_EQ(app.data.pins, (std::vector<std::string>{"B", "A"}));

    app.clips[1].pinned = false;
    sync_pins(app);
    EXPECT_EQ(app.data.pins, (std::vector<std::string>{"A"}));
}

TEST_F(ClipHistory, PinsSurviveARestart) {
    app.clips = {text_item(4, "một\nhai"), text_item(3, "ba", true), image_item(2, 2, true),
                 text_item(1, "bốn", true)};
    sync_pins(app);

    App next;
    next.clips = restore_pins(app.data.pins);
    ASSERT_EQ(next.clips.size(), 2u);
    EXPECT_EQ(std::get<std::string>(next.clips[0].content), "ba");
    EXPECT_EQ(std::get<std::string>(next.clips[1].content), "bốn");
    // A restored pin copied again is recognised by its hash and keeps its pin.
    add_watcher_entry(next, text_item(1, "bốn"), 1.0, record_release);
    // "bốn" was restored second, with id 2^63 + 1. It moves to the top under the watcher's id 1,
    // and "ba" with id 2^63 follows.
    EXPECT_EQ(ids(next), (std::vector<std::uint64_t>{1, 1ull << 63}));
    EXPECT_TRUE(next.clips.front().pinned);
    EXPECT_FALSE(next.notice.has_value());
}

TEST_F(ClipHistory, FileListHashesTellPathBoundariesApart) {
    EXPECT_NE(clip_content_hash(ClipFiles{{"/a", "/bc"}}), clip_content_hash(ClipFiles{{"/ab", "/c"}}));
    // The order of the paths counts too, so the same files in another order are a new item and not
    // a repeated copy.
    EXPECT_NE(clip_content_hash(ClipFiles{{"/a", "/b"}}), clip_content_hash(ClipFiles{{"/b", "/a"}}));
    EXPECT_EQ(clip_content_hash(ClipFiles{{"/a", "/b"}}), clip_content_hash(ClipFiles{{"/a", "/b"}}));
}

} // namespace
} // namespace orvi
