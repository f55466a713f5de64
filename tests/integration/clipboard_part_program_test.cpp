// The program's clipboard part: a program linked as the island is (its clipboard calls replaced by
// those that reach orvi-clipboard.so) maps no GTK until the clipboard starts, answers as a closed
// clipboard before that without loading anything, and then reads and writes the real clipboard
// through the part. Without the part beside it, the program runs as on a desktop with no clipboard.

#include "sys/clipboard.h"

#include <gtest/gtest.h>

#include "support/process.h"
#include "support/scoped_env.h"
#include "support/session.h"
#include "support/temp_dir.h"
#include "support/test_time.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace orvi::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string mapped_files() {
    std::ifstream maps("/proc/self/maps");
    std::stringstream all;
    all << maps.rdbuf();
    return all.str();
}

bool part_or_gtk_mapped() {
    std::string maps = mapped_files();
    return maps.find("orvi-clipboard.so") != std::string::npos || maps.find("libgtk-3") != std::string::npos;
}

TEST(ClipboardPart, GtkComesWithTheClipboardsStartAndTheClipboardWorksThroughThePart) {
    ASSERT_FALSE(part_or_gtk_mapped()) << "the part or GTK is mapped before the clipboard starts";
    // Before the start: a clipboard that is not open, and nothing loaded to say so.
    EXPECT_FALSE(sys::clipboard_write_text("sớm quá"));
    EXPECT_EQ(sys::clipboard_sequence_number(), 0u);
    EXPECT_FALSE(sys::clipboard_read_text().has_value());
    EXPECT_FALSE(part_or_gtk_mapped()) << "a call before the start loaded the part";

    XvfbServer server;
    ScopedEnv env;
    env.set("DISPLAY", server.display());
    sys::clipboard_prepare_process();
    ASSERT_TRUE(sys::clipboard_start());
    std::string maps = mapped_files();
    EXPECT_NE(maps.find("orvi-clipboard.so"), std::string::npos);
    EXPECT_NE(maps.find("libgtk-3"), std::string::npos);

    // Our write, as another program reads it.
    std::uint64_t before = sys::clipboard_sequence_number();
    ASSERT_TRUE(sys::clipboard_write_text("Xin chào từ đảo"));
    bool read_back = wait_until(
        [&] {
            auto out = run({"xclip", "-selection", "clipboard", "-o"}, server.env(), 10s);
            return out.exit_code == 0 && out.out == "Xin chào từ đảo";
        },
        scaled(30s));
    EXPECT_TRUE(read_back) << "xclip did not read the written text";

    // Another program's text, as the watcher waits for it and reads it.
    std::uint64_t seen = sys::clipboard_sequence_number();
    EXPECT_GT(seen, before);
    TempDir dir;
    write_file(dir / "text", "của xclip");
    ChildProcess xclip({"xclip", "-quiet", "-selection", "clipboard", "-i", (dir / "text").string()}, server.env());
    std::uint64_t changed = sys::clipboard_wait_for_change(seen, 400ms, scaled(30s));
    EXPECT_NE(changed, seen);
    EXPECT_EQ(sys::clipboard_read_text(), "của xclip");
    sys::clipboard_stop_for_testing();
}

// The test runs again in a copy of this program that has no part beside it, and checks there.
TEST(ClipboardPart, WithoutItsPartTheProgramRunsWithoutAClipboard) {
    if (std::getenv("ORVI_TEST_NO_CLIPBOARD_PART")) {
        EXPECT_FALSE(sys::clipboard_start());
        EXPECT_FALSE(sys::clipboard_write_text("không có"));
        EXPECT_FALSE(sys::clipboard_read_files().has_value());
        EXPECT_FALSE(part_or_gtk_mapped());
        return;
    }
    TempDir dir;
    fs::path copy = dir / "island-copy";
    fs::copy_file(fs::read_symlink("/proc/self/exe"), copy);
    XvfbServer server;
    EnvChanges changes = server.env();
    changes["ORVI_TEST_NO_CLIPBOARD_PART"] = "1";
    auto result = run({copy.string(), "--gtest_filter=ClipboardPart.WithoutItsPartTheProgramRunsWithoutAClipboard"},
                      changes, scaled(60s));
    EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
    EXPECT_NE(result.out.find("[  PASSED  ] 1 test"), std::string::npos) << result.out;
}

} // namespace
} // namespace orvi::testing
