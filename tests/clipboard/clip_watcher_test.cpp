// The clipboard watcher and the history against a real X server: xclip and a small selection
// owner play the programs the user copies from.

#include "app/app.h"
#include "app/clip_steps.h"
#include "clipboard/clip_text.h"
#include "clipboard/clipboard_watcher.h"
#include "sys/clipboard.h"
#include "tabs/clip_actions.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "support/process.h"
#include "support/session.h"
#include "support/temp_dir.h"
#include "support/x11_selection_owner.h"

namespace orvi {
namespace {

using testing::ChildProcess;

// Builds a PNG whose colours follow from x and y. When pixels is given, the same RGBA bytes are
// appended to it row by row without padding, so a test can compare them with what the watcher
// decodes.
std::string png_of(std::uint32_t w, std::uint32_t h, std::vector<std::uint8_t>* pixels = nullptr) {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, int(w), int(h));
    guchar* data = gdk_pixbuf_get_pixels(pixbuf);
    int stride = gdk_pixbuf_get_rowstride(pixbuf);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            // Rows are addressed by the rowstride, since GdkPixbuf may pad a row beyond w * 4
            // bytes.
            guchar* p = data + std::size_t(y) * stride + x * 4;
            p[0] = static_cast<guchar>(x * 7);
            p[1] = static_cast<guchar>(y * 13);
            p[2] = static_cast<guchar>(x ^ y);
            // Alpha cycles through 255, 215 and 175, so a lost alpha channel would show in the
            // comparison.
            p[3] = static_cast<guchar>(255 - (x % 3) * 40);
            if (pixels)
                pixels->insert(pixels->end(), p, p + 4);
        }
    gchar* buffer = nullptr;
    gsize size = 0;
    EXPECT_TRUE(gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", nullptr, nullptr));
    // The bytes are copied into the string before g_free, because the buffer was allocated by
    // GdkPixbuf and belongs to the caller.
    std::string bytes(buffer, size);
    g_free(buffer);
    g_object_unref(pixbuf);
    return bytes;
}

// One X server, one watcher and one receiver serve the whole suite, while the folder, the offer
// counter and the App are new for each test. Because the queue is shared, a test has to start with
// it empty.
class ClipWatcher : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server = new testing::XvfbServer();
        // DISPLAY is set before the watcher starts, so clipboard code that takes its display from
        // the environment reaches the test server.
        setenv("DISPLAY", server->display().c_str(), 1);
        auto channel = make_channel<ClipEntry>();
        items = new Receiver<ClipEntry>(std::move(channel.receiver));
        started = start_clipboard_watcher(std::move(channel.sender), RepaintHandle());
    }
    static void TearDownTestSuite() {
        // The clipboard is stopped first, while the receiver and the X server it works with still
        // exist. The statics are raw pointers so that this order is explicit.
        sys::clipboard_stop_for_testing();
        delete items;
        delete server;
    }
    void SetUp() override {
        ASSERT_TRUE(started) << "no clipboard on " << server->display();
        // The configuration variables point into the test's own folder, keeping files looked up
        // through them out of the user's home.
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "APPDATA"})
            setenv(name, dir.path().c_str(), 1);
        // Drains entries left by an earlier test, which next_entry would otherwise return as this
        // test's result.
        while (items->try_recv()) {
        }
    }

    // Offers bytes under a single target. With -quiet xclip stays in the foreground and serves the
    // selection from its own process, so the caller must hold the returned handle until the
    // watcher has read it. The counter gives each offer its own file, so a second call does not
    // overwrite the first one's input.
    std::unique_ptr<ChildProcess> xclip(const std::string& target, const std::string& bytes) {
        auto file = dir / ("offer" + std::to_string(++offers));
        testing::write_file(file, bytes);
        return std::make_unique<ChildProcess>(std::vector<std::string>{"xclip", "-quiet", "-selection",
                                                                       "clipboard", "-t", target, "-i",
                                                                       file.string()},
                                              server->env());
    }

    // Gives nullopt when no entry arrives within the timeout, so the same helper serves to wait
    // for an entry and to check that none comes.
    static std::optional<ClipEntry> next_entry(std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        auto got = items->recv_for(timeout);
        if (!got)
            return std::nullopt;
        return std::move(got.value);
    }

    // The change was seen and dropped: nothing comes for several polls, and a text copied
    // afterwards is the next item.
    void expect_dropped() {
        EXPECT_FALSE(next_entry(std::chrono::milliseconds(1300)).has_value());
        // Silence alone would also be seen with a watcher that had stopped. The second copy proves
        // it still runs and that the dropped content was not merely late.
        auto sentinel = xclip("UTF8_STRING", "sau đó");
        auto entry = next_entry();
        ASSERT_TRUE(entry.has_value());
        EXPECT_EQ(std::get<std::string>(entry->content), "sau đó");
    }

    static testing::XvfbServer* server;
    static Receiver<ClipEntry>* items;
    static bool started;
    testing::TempDir dir;
    int offers = 0;
    App app;
};

testing::XvfbServer* ClipWatcher::server = nullptr;
Receiver<ClipEntry>* ClipWatcher::items = nullptr;
bool ClipWatcher::started = false;

TEST_F(ClipWatcher, ACopiedTextEntersTheHistoryOnce) {
    auto first = xclip("UTF8_STRING", "Xin chào\n");
    auto entry = next_entry();
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(std::get<std::string>(entry->content), "Xin chào\n");
    EXPECT_FALSE(entry->pinned);
    // The id is kept aside because the entry is moved into the history on the next line.
    std::uint64_t first_id = entry->id;
    add_watcher_entry(app, std::move(*entry), 1.0);
    EXPECT_FALSE(next_entry(std::chrono::milliseconds(1000)).has_value()) << "one change gives one item";
    ASSERT_TRUE(app.notice.has_value());
    EXPECT_EQ(app.notice->title, "Đã sao chép");
    EXPECT_EQ(app.notice->body, "Văn bản");

    // Cleared so that the check at the end can tell whether the second copy raised a notice of its
    // own.
    app.notice.reset();
    auto again = xclip("UTF8_STRING", "Xin chào\n");
    entry = next_entry();
    ASSERT_TRUE(entry.has_value());
    // The watcher reports the repeated text as a new entry with a higher id. It is
    // add_watcher_entry that recognises the content, keeps one item and stays quiet.
    EXPECT_GT(entry->id, first_id);
    add_watcher_entry(app, std::move(*entry), 2.0);
    EXPECT_EQ(app.clips.size(), 1u);
    EXPECT_FALSE(app.notice.has_value());
}

TEST_F(ClipWatcher, AnImageEntersWithItsSize) {
    std::vector<std::uint8_t> pixels;
    auto owner = xclip("image/png", png_of(40, 25, &pixels));
    auto entry = next_entry();
    ASSERT_TRUE(entry.has_value());
    const auto* image = std::get_if<ClipImage>(&entry->content);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(clip_kind_label(entry->content), "Ảnh");
    EXPECT_EQ(clip_image_size_text(*image), "40 × 25");
    // PNG is lossless, so the decoded bytes must match exactly, alpha and row packing included.
    EXPECT_EQ(*image->rgba, pixels);
    EXPECT_EQ(entry->hash, clip_content_hash(entry->content));
}

TEST_F(ClipWatcher, AFileListEntersAsFiles) {
    testing::write_file(dir / "một.txt", "1");
    testing::write_file(dir / "hai tệp.pdf", "2");
    // The first name is raw UTF-8, the second percent-encoded: %20 is the blank and %E1%BB%87 is
    // "ệ". Both forms must end up as real paths, with the CRLF line ends removed.
    std::string uris = "file://" + (dir / "một.txt").string() + "\r\nfile://" +
                       (dir / "hai%20t%E1%BB%87p.pdf").string() + "\r\n";
    auto owner = xclip("text/uri-list", uris);
    auto entry = next_entry();
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(clip_kind_label(entry->content), "Tệp");
    EXPECT_EQ(std::get<ClipFiles>(entry->content).paths,
              (std::vector<std::string>{(dir / "một.txt").string(), (dir / "hai tệp.pdf").string()}));
}

TEST_F(ClipWatcher, FilesWinOverATextCopiedWithThem) {
    // This owner offers several targets at once, which xclip with its single -t cannot do.
    testing::X11SelectionOwner owner(server->display(),
                                     {{"text/uri-list", "file:///srv/x\r\n"}, {"UTF8_STRING", "/srv/x"}});
    auto entry = next_entry();
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(std::get<ClipFiles>(entry->content).paths, std::vector<std::string>{"/srv/x"});
}

TEST_F(ClipWatcher, BlankTextIsDropped) {
    auto owner = xclip("UTF8_STRING", "  \n\t \n");
    expect_dropped();
}

TEST_F(ClipWatcher, BlankTextIsDroppedEvenWithAnImage) {
    // The image would be accepted on its own; the blank text beside it decides that the whole copy
    // is dropped.
    testing::X11SelectionOwner owner(server->display(),
                                     {{"UTF8_STRING", " \r\n "}, {"image/png", png_of(4, 4)}});
    expect_dropped();
}

TEST_F(ClipWatcher, MarkedContentNeverEnters) {
    // The text is ordinary and would be kept; the hint target next to it is what keeps it out.
    testing::X11SelectionOwner owner(server->display(),
                                     {{"UTF8_STRING", "mật khẩu"}, {"x-kde-passwordManagerHint", "secret"}});
    expect_dropped();
}

TEST_F(ClipWatcher, ImagesAboveEightMillionPixelsAreDropped) {
    {
        // 4001 * 2000 is 8,002,000 pixels and too many, while 4000 * 2000 is exactly 8,000,000 and
        // still allowed. The inner block releases the first owner before the second image is
        // offered.
        auto owner = xclip("image/png", png_of(4001, 2000));
        expect_dropped();
    }
    auto owner = xclip("image/png", png_of(4000, 2000));
    // The wait is longer because this image holds 32 MB of raw RGBA data that must be transferred
    // and decoded.
    auto entry = next_entry(std::chrono::seconds(20));
    ASSERT_TRUE(entry.has_value());
    const auto* image = std::get_if<ClipImage>(&entry->content);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 4000u);
    EXPECT_EQ(image->height, 2000u);
}

TEST_F(ClipWatcher, OurOwnLinkEntersLikeAnyCopyAndTakesOverTheNotice) {
    // The share link the island puts on the clipboard is read back by the watcher.
    app.notice = Notice{"Đã chép link", "Dán cho người nhận", 9.0};
    ASSERT_TRUE(sys::clipboard_write_text("https://share.orvi.app/s/blob#key"));
    auto entry = next_entry();
    ASSERT_TRUE(entry.has_value());
    add_watcher_entry(app, std::move(*entry), 6.0);
    ASSERT_EQ(app.clips.size(), 1u);
    EXPECT_EQ(std::get<std::string>(app.clips.front().content), "https://share.orvi.app/s/blob#key");
    EXPECT_EQ(app.notice->title, "Đã sao chép");
    EXPECT_EQ(app.notice->body, "Link");
}

TEST_F(ClipWatcher, ACopyBackComesBackAsTheSameItem) {
    testing::write_file(dir / "tệp.txt", "x");
    // The folder is resolved first, so the path in the URI stays the same if links in it are
    // resolved on the way through the clipboard.
    auto real = std::filesystem::canonical(dir.path());
    struct Case {
        const char* kind;
        std::string target;
        std::string bytes;
    };
    // One case for each kind of content, since each is written back and read again in its own
    // format.
    std::vector<Case> cases = {
        {"Văn bản", "UTF8_STRING", "chép lại tôi"},
        {"Ảnh", "image/png", png_of(9, 7)},
        {"Tệp", "text/uri-list", "file://" + (real / "t%E1%BB%87p.txt").string() + "\r\n"},
    };
    app.clipboard = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        {
            // The outside owner lives only in this block, so it is released before the app writes
            // the content back itself.
            auto owner = xclip(c.target, c.bytes);
            auto entry = next_entry();
            ASSERT_TRUE(entry.has_value());
            EXPECT_EQ(clip_kind_label(entry->content), c.kind);
            add_watcher_entry(app, std::move(*entry), 1.0);
        }
        // Taken right after the insert, while the entry just added is at the front. The hash
        // identifies the content when it returns, as the watcher gives its entries ids of their
        // own.
        std::size_t count = app.clips.size();
        std::uint64_t id = app.clips.front().id;
        std::uint64_t hash = app.clips.front().hash;
        ClipRowClicks clicks;
        clicks.copy = id;
        apply_clip_clicks(app, clicks, 2.0);
        ASSERT_TRUE(app.notice.has_value());
        EXPECT_EQ(app.notice->title, "Đã chép lại");
        EXPECT_EQ(app.notice->body, c.kind);

        // The watcher reads our own write back; it is the same item, moved to the top quietly.
        std::optional<ClipEntry> back;
        // Skips entries with other content. The loop ends at the first matching hash, or with an
        // empty value when nothing arrives in time, which the next check reports.
        while ((back = next_entry()) && back->hash != hash) {
        }
        ASSERT_TRUE(back.has_value()) << "the copied-back content did not come back with the same hash";
        add_watcher_entry(app, std::move(*back), 3.0);
        EXPECT_EQ(app.clips.size(), count);
        // The notice of the copy-back must survive; treating the entry as a new copy would have
        // replaced it with "Đã sao chép".
        EXPECT_EQ(app.notice->title, "Đã chép lại");
    }
}

} // namespace
} // namespace orvi
