// The clipboard facility against a real X server, with xclip and a small selection owner as the
// programs on the other side.

#include "sys/clipboard.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "support/process.h"
#include "support/scoped_env.h"
#include "support/session.h"
#include "support/temp_dir.h"
#include "support/x11_selection_owner.h"

namespace orvi {
namespace {

using testing::ChildProcess;
using testing::TempDir;

// Interleaved pixels whose neighbouring bytes differ by 37 or 38 modulo 256, so swapped channels
// or shifted rows show up in a comparison. The bytes at 5, 6 and 7, for example, are 186, 223 and
// 4.
std::vector<std::uint8_t> pattern(std::uint32_t w, std::uint32_t h, std::size_t channels) {
    std::vector<std::uint8_t> px(std::size_t(w) * h * channels);
    for (std::size_t i = 0; i < px.size(); ++i)
        px[i] = static_cast<std::uint8_t>(i * 37 + i / 5);
    return px;
}

std::string encode(const std::vector<std::uint8_t>& px, std::uint32_t w, std::uint32_t h, bool alpha,
                   const char* type) {
    int channels = alpha ? 4 : 3;
    // The pixbuf borrows the memory of px and has no function to free it, so px has to outlive it.
    // Rows follow each other without padding.
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(px.data(), GDK_COLORSPACE_RGB, alpha, 8, int(w), int(h),
                                                 int(w) * channels, nullptr, nullptr);
    gchar* buffer = nullptr;
    gsize size = 0;
    EXPECT_TRUE(gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, type, nullptr, nullptr));
    // The size is passed on because encoded images contain zero bytes, at which a plain C string
    // would end.
    std::string bytes(buffer, size);
    g_free(buffer);
    g_object_unref(pixbuf);
    return bytes;
}

// Straight RGBA of an encoded image, as another program would see it.
std::optional<sys::ClipboardImage> decode(const std::string& bytes) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), nullptr);
    gdk_pixbuf_loader_close(loader, nullptr);
    // The loader owns this pixbuf: it gets no unref of its own, and its pixels have to be copied
    // before the loader goes.
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    std::optional<sys::ClipboardImage> image;
    // An image without an alpha channel gives no value, so a caller also learns that alpha was
    // kept in the encoded form.
    if (pixbuf && gdk_pixbuf_get_n_channels(pixbuf) == 4) {
        image.emplace();
        image->width = gdk_pixbuf_get_width(pixbuf);
        image->height = gdk_pixbuf_get_height(pixbuf);
        for (std::uint32_t y = 0; y < image->height; ++y) {
            // Rows can be padded up to the rowstride, so only the first width * 4 bytes of each
            // are taken: 92 bytes for a width of 23.
            const guchar* row = gdk_pixbuf_read_pixels(pixbuf) + y * gdk_pixbuf_get_rowstride(pixbuf);
            image->rgba.insert(image->rgba.end(), row, row + image->width * 4);
        }
    }
    g_object_unref(loader);
    return image;
}

// One X server and one running clipboard serve the whole suite, so content and sequence number
// carry over from test to test. That is why a test notes the number before a change and waits for
// it to differ, and never expects a certain value. The folder and the offer counter are new for
// each test.
class Clipboard : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server = new testing::XvfbServer();
        // clipboard_start takes no display, so the variable has to name the private server before
        // the call.
        setenv("DISPLAY", server->display().c_str(), 1);
        started = sys::clipboard_start();
    }
    static void TearDownTestSuite() {
        // The clipboard lets go of the display before its server goes.
        sys::clipboard_stop_for_testing();
        delete server;
        server = nullptr;
    }
    // The suite setup only records whether the start worked; the assertion here then stops each
    // test before its body runs.
    void SetUp() override { ASSERT_TRUE(started) << "the clipboard did not start on " << server->display(); }

    // Makes xclip the owner of `bytes` as `target` and waits until the clipboard saw the change.
    std::unique_ptr<ChildProcess> offer(const std::string& target, const std::string& bytes) {
        // A test can offer several times, so each offer gets a file of its own: offer1, offer2 and
        // so on.
        auto file = dir / ("offer" + std::to_string(++offers));
        testing::write_file(file, bytes);
        // Read before xclip starts. Read afterwards, the number could already include the change,
        // and the wait below would run out.
        std::uint64_t before = sys::clipboard_sequence_number();
        // With -quiet xclip stays in the foreground, so this child is the selection owner itself.
        // The caller has to keep the returned pointer as long as the content should be on offer.
        auto xclip = std::make_unique<ChildProcess>(std::vector<std::string>{"xclip", "-quiet", "-selection",
                                                                             "clipboard", "-t", target, "-i",
                                                                             file.string()},
                                                    server->env());
        // EXPECT and not ASSERT, because GoogleTest's ASSERT macros return without a value and
        // this function returns one.
        EXPECT_TRUE(changed_since(before));
        return xclip;
    }

    static bool changed_since(std::uint64_t before) {
        // Any difference counts, as one change of owner may move the number by more than one.
        return testing::wait_until([&] { return sys::clipboard_sequence_number() != before; },
                                   std::chrono::seconds(5));
    }

    // What another program reads from the clipboard.
    testing::RunResult xclip_out(const std::string& target) {
        return testing::run({"xclip", "-selection", "clipboard", "-o", "-t", target}, server->env(),
                            std::chrono::seconds(10));
    }

    static testing::XvfbServer* server;
    static bool started;
    TempDir dir;
    int offers = 0;
};

testing::XvfbServer* Clipboard::server = nullptr;
bool Clipboard::started = false;

// Copies the strings, so that a later comparison also notices an entry that was overwritten in
// place.
std::vector<std::string> environment_entries() {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry; ++entry)
        entries.emplace_back(*entry);
    return entries;
}

// The island prepares the environment on its main thread before any other thread starts; the
// clipboard's own start (GTK's, on the clipboard's thread) must then write nothing to it, as a
// thread reading the environment while another writes it can crash. A launcher's startup id is
// one thing GDK takes out of the environment when it starts.
TEST(ClipboardStart, WritesNothingToThePreparedEnvironment) {
    // Declared before the ScopedEnv, so it is destroyed after it: DISPLAY gets its old value back
    // while this server still runs.
    testing::XvfbServer server;
    testing::ScopedEnv env;
    env.set("DISPLAY", server.display());
    env.set("DESKTOP_STARTUP_ID", "launcher-42_TIME1234");
    sys::clipboard_prepare_process();
    // Taken after the prepare step, which may still change the environment. Both the array's
    // address and its entries are kept, as adding a variable can move the array while changing an
    // entry can leave the address as it was.
    char** array = environ;
    std::vector<std::string> prepared = environment_entries();
    ASSERT_TRUE(sys::clipboard_start());
    EXPECT_EQ(environ, array) << "the environment was rebuilt";
    EXPECT_EQ(environment_entries(), prepared);
    // Stopped while the server is still alive, and before the Clipboard suite starts the clipboard
    // again on its own server.
    sys::clipboard_stop_for_testing();
}

TEST_F(Clipboard, ReadsTextOfAnotherProgram) {
    // The line break and the trailing spaces are part of the check: text has to come back
    // untrimmed.
    auto owner = offer("UTF8_STRING", "Xin chào, thế giới\n  ");
    EXPECT_EQ(sys::clipboard_read_text(), "Xin chào, thế giới\n  ");
    EXPECT_FALSE(sys::clipboard_read_files().has_value());
    EXPECT_FALSE(sys::clipboard_read_image(8'000'000).has_value());
    EXPECT_FALSE(sys::clipboard_has_exclusion_mark());
}

TEST_F(Clipboard, ReadsTextOfferedOnlyAsMimeText) {
    for (const char* target : {"text/plain;charset=utf-8", "text/plain"}) {
        SCOPED_TRACE(target);
        auto owner = offer(target, "chữ thường");
        EXPECT_EQ(sys::clipboard_read_text(), "chữ thường");
    }
    // Plain text that is not UTF-8 is read the standard way, as Latin-1.
    auto owner = offer("text/plain", "caf\xe9");
    // 0xE9 opens a three-byte sequence in UTF-8, but the text ends there, so it cannot be UTF-8.
    // In Latin-1 the same byte is é, which the reader returns as two UTF-8 bytes.
    EXPECT_EQ(sys::clipboard_read_text(), "café");
}

TEST_F(Clipboard, ReadsImagesAsStraightRgba) {
    struct Case {
        const char* name;
        const char* type;   // gdk-pixbuf's name
        const char* target; // the offered type
        bool alpha;
    };
    // Both formats are lossless, so the pixels can be compared exactly.
    for (Case c :
         {Case{"png with alpha", "png", "image/png", true},
          Case{"png without alpha", "png", "image/png", false}, Case{"bmp", "bmp", "image/bmp", false}}) {
        SCOPED_TRACE(c.name);
        // With three channels a row takes 111 bytes, which BMP pads to 112, so a reader that
        // forgets the padding fails here. The image has 407 pixels, one more than the limit of 406
        // tried further down.
        const std::uint32_t w = 37, h = 11;
        auto px = pattern(w, h, c.alpha ? 4 : 3);
        auto owner = offer(c.target, encode(px, w, h, c.alpha, c.type));
        auto image = sys::clipboard_read_image(8'000'000);
        ASSERT_TRUE(image.has_value());
        EXPECT_EQ(image->width, w);
        EXPECT_EQ(image->height, h);
        ASSERT_EQ(image->rgba.size(), std::size_t(w) * h * 4);
        // The result has four bytes a pixel, the source three or four. Without alpha, pixel 2 is
        // at bytes 6 to 8 of the source and 8 to 10 of the result, and byte 11 has to be 255. With
        // alpha the colours have to come back unchanged, not multiplied by it.
        for (std::size_t i = 0; i < std::size_t(w) * h; ++i) {
            for (std::size_t k = 0; k < 3; ++k)
                ASSERT_EQ(image->rgba[i * 4 + k], px[i * (c.alpha ? 4 : 3) + k]) << i;
            ASSERT_EQ(image->rgba[i * 4 + 3], c.alpha ? px[i * 4 + 3] : 255) << i;
        }
        // An image with more pixels than allowed is not read at all.
        EXPECT_FALSE(sys::clipboard_read_image(w * h - 1).has_value());
        EXPECT_FALSE(sys::clipboard_read_text().has_value());
    }
}

TEST_F(Clipboard, ReadsLocalFileListsOnly) {
    struct Case {
        const char* name;
        const char* target;
        std::string bytes;
        std::vector<std::string> paths;
    };
    // The first list keeps two of its five lines: the comment, the web address and the file on
    // another host drop out, while localhost counts as this machine. In the file manager's format
    // the first line is the verb, copy or cut, and not a path. Percent escapes are decoded, so %23
    // becomes # and %5C a backslash, which is an ordinary character in a Linux file name.
    std::vector<Case> cases = {
        {"uri list",
         "text/uri-list",
         "# copied\r\nfile:///tmp/b%C3%A1o%20c%C3%A1o.pdf\r\nhttps://orvi.app/x\r\nfile://localhost/srv/a\r\n"
         "file://other-host/srv/b\r\n",
         {"/tmp/báo cáo.pdf", "/srv/a"}},
        {"file manager list",
         "x-special/gnome-copied-files",
         "copy\nfile:///a/one\nfile:///a/two%23",
         {"/a/one", "/a/two#"}},
        {"cut from a file manager", "x-special/gnome-copied-files", "cut\nfile:///c\n", {"/c"}},
        // Paths that do not mean what they show are left out.
        {"dot components",
         "text/uri-list",
         "file:///home/lan/../../etc/shadow\r\nfile:///srv/./x\r\nfile:///srv/a%5Cb%3Ac\r\n",
         {"/srv/a\\b:c"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto owner = offer(c.target, c.bytes);
        // Compares an optional with a plain list, so a missing result fails as well as a wrong
        // path or order.
        EXPECT_EQ(sys::clipboard_read_files(), c.paths);
    }
    // A list without a local file is no file list.
    auto owner = offer("text/uri-list", "https://orvi.app/\r\n");
    EXPECT_FALSE(sys::clipboard_read_files().has_value());
}

TEST_F(Clipboard, SeesThePasswordManagerMark) {
    std::uint64_t before = sys::clipboard_sequence_number();
    // This owner offers two types at once, whereas offer() gives xclip a single target.
    testing::X11SelectionOwner owner(server->display(),
                                     {{"UTF8_STRING", "mật khẩu"}, {"x-kde-passwordManagerHint", "secret"}});
    ASSERT_TRUE(changed_since(before));
    EXPECT_TRUE(sys::clipboard_has_exclusion_mark());
    // The mark does not block the text, so a caller that wants to respect it has to ask for it
    // separately.
    EXPECT_EQ(sys::clipboard_read_text(), "mật khẩu");
}

TEST_F(Clipboard, WritesTextThatOtherProgramsRead) {
    std::uint64_t before = sys::clipboard_sequence_number();
    ASSERT_TRUE(sys::clipboard_write_text("https://share.orvi.app/s/abc#khoá"));
    // The clipboard's own writes move the sequence number too; waiting for that makes sure the new
    // content is in place before xclip asks for it.
    ASSERT_TRUE(changed_since(before));
    auto out = xclip_out("UTF8_STRING");
    EXPECT_EQ(out.exit_code, 0) << out.err;
    EXPECT_EQ(out.out, "https://share.orvi.app/s/abc#khoá");
    EXPECT_NE(xclip_out("TARGETS").out.find("UTF8_STRING"), std::string::npos);
    EXPECT_EQ(sys::clipboard_read_text(), "https://share.orvi.app/s/abc#khoá");
}

TEST_F(Clipboard, WritesImagesAsPng) {
    const std::uint32_t w = 23, h = 9;
    auto px = std::make_shared<const std::vector<std::uint8_t>>(pattern(w, h, 4));
    std::uint64_t before = sys::clipboard_sequence_number();
    ASSERT_TRUE(sys::clipboard_write_image(w, h, px));
    ASSERT_TRUE(changed_since(before));
    EXPECT_NE(xclip_out("TARGETS").out.find("image/png"), std::string::npos);
    auto png = xclip_out("image/png");
    ASSERT_EQ(png.exit_code, 0) << png.err;
    auto image = decode(png.out);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->width, w);
    EXPECT_EQ(image->height, h);
    // An exact match, alpha included, shows that the colours were written straight.
    EXPECT_EQ(image->rgba, *px);
    // The buffer holds 23 * 9 * 4 = 828 bytes, while a height of 10 would need 920.
    EXPECT_FALSE(sys::clipboard_write_image(w, h + 1, px)) << "fewer pixels than the size says";
}

TEST_F(Clipboard, WritesFileListsForFileManagers) {
    std::uint64_t before = sys::clipboard_sequence_number();
    ASSERT_TRUE(sys::clipboard_write_files({"/tmp/báo cáo.pdf", "/srv/a#b"}));
    ASSERT_TRUE(changed_since(before));
    auto targets = xclip_out("TARGETS").out;
    EXPECT_NE(targets.find("text/uri-list"), std::string::npos) << targets;
    EXPECT_NE(targets.find("x-special/gnome-copied-files"), std::string::npos) << targets;
    // The # is escaped because it would otherwise start a fragment and cut the path short. Here
    // every line ends in CRLF, whereas the file manager's list below has bare line feeds and none
    // after its last entry.
    EXPECT_EQ(xclip_out("text/uri-list").out, "file:///tmp/b%C3%A1o%20c%C3%A1o.pdf\r\nfile:///srv/a%23b\r\n");
    EXPECT_EQ(xclip_out("x-special/gnome-copied-files").out,
              "copy\nfile:///tmp/b%C3%A1o%20c%C3%A1o.pdf\nfile:///srv/a%23b");
    EXPECT_EQ(sys::clipboard_read_files(), (std::vector<std::string>{"/tmp/báo cáo.pdf", "/srv/a#b"}));
    EXPECT_FALSE(sys::clipboard_write_files({}));
    // A file URI needs an absolute path, so a relative one is refused.
    EXPECT_FALSE(sys::clipboard_write_files({"relative/path"}));
}

TEST_F(Clipboard, NothingToReadWhenNobodyOwnsTheClipboard) {
    {
        auto owner = offer("UTF8_STRING", "tạm");
        // Read again after the offer has settled, so that the wait sees the loss of the owner and
        // not the offer itself.
        std::uint64_t before = sys::clipboard_sequence_number();
        owner.reset(); // xclip ends: the clipboard has no owner any more
        ASSERT_TRUE(changed_since(before));
    }
    EXPECT_FALSE(sys::clipboard_read_text().has_value());
    EXPECT_FALSE(sys::clipboard_read_files().has_value());
    EXPECT_FALSE(sys::clipboard_read_image(8'000'000).has_value());
    EXPECT_FALSE(sys::clipboard_has_exclusion_mark());
}

} // namespace
} // namespace orvi
