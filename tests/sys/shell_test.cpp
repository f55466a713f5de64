#include "sys/linux/file_uri.h"
#include "sys/shell.h"

#include "support/process.h"
#include "support/scoped_env.h"
#include "support/session.h"
#include "support/temp_dir.h"
#include "sys/dbus_stand_in.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sys/stat.h>
#include <vector>

namespace orvi::sys {
namespace {

using namespace orvi::testing;
using namespace std::chrono_literals;

// An xdg-open first on PATH that writes down how it was started: its pid, where its standard
// streams point, and each argument on a line of its own.
class RecordingXdgOpen {
public:
    RecordingXdgOpen() {
        auto bin = m_dir / "bin";
        std::filesystem::create_directories(bin);
        // The script fills a .tmp file and renames it as its last step, so once record.txt exists
        // it is complete and called_within cannot succeed on half a record.
        write_file(
            bin / "xdg-open",
            "#!/bin/sh\n"
            "out=\"" +
                record().native() +
                "\"\n"
                "i=$(readlink /proc/$$/fd/0); o=$(readlink /proc/$$/fd/1); e=$(readlink /proc/$$/fd/2)\n"
                "{ echo \"pid $$\"; echo \"argc $#\"; echo \"stdin $i\"; echo \"stdout $o\";\n"
                "  echo \"stderr $e\";\n"
                "  for a in \"$@\"; do echo \"arg $a\"; done; } > \"$out.tmp\"\n"
                "mv \"$out.tmp\" \"$out\"\n");
        ::chmod((bin / "xdg-open").c_str(), 0755);
        // The system folders stay on PATH because the script itself needs readlink and mv.
        m_env.set("PATH", bin.native() + ":/usr/bin:/bin");
    }

    std::filesystem::path record() const { return m_dir / "record.txt"; }
    bool called_within(std::chrono::milliseconds timeout) const {
        return wait_until([&] { return std::filesystem::exists(record()); }, timeout);
    }
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        std::ifstream in(record());
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
    }
    // Cuts the four-character prefix, so "arg a b" gives "a b"; "argc 1" does not match, having a
    // c where the prefix has its space. An argument with a newline would come back cut there,
    // since lines() splits on it.
    std::vector<std::string> args() const {
        std::vector<std::string> out;
        for (auto& line : lines())
            if (line.starts_with("arg "))
                out.push_back(line.substr(4));
        return out;
    }
    // The first line starting with the key and a space wins: "pid 4242" gives "4242". A missing
    // key gives an empty string.
    std::string field(const std::string& key) const {
        for (auto& line : lines())
            if (line.starts_with(key + " "))
                return line.substr(key.size() + 1);
        return {};
    }

private:
    TempDir m_dir;
    ScopedEnv m_env;
};

// The state letter follows the command name, which stands in parentheses and may itself hold
// spaces or a closing parenthesis, hence the search from the right. In "4242 (xdg-open) Z 1" the
// letter sits two characters after the last parenthesis. No readable line counts as gone.
bool is_zombie_or_gone(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text))
        return true;
    auto close = text.rfind(')');
    return close != std::string::npos && text.substr(close + 2, 1) == "Z";
}

bool is_gone(pid_t pid) {
    return !std::filesystem::exists("/proc/" + std::to_string(pid));
}

TEST(ShellOpen, PassesTheTextAsOneArgumentWithoutAShell) {
    RecordingXdgOpen xdg;
    TempDir scratch;
    std::string marker = (scratch / "pwned").native();
    // A shell reading this text would create the marker, through the semicolon or the command
    // substitution, and would split it at the spaces. Untouched, it arrives as a single argument
    // and no marker appears.
    std::string target = "a b; touch " + marker + " $(touch " + marker + ") `id` 'q\" *";
    shell_open(target);
    ASSERT_TRUE(xdg.called_within(5s));
    EXPECT_EQ(xdg.field("argc"), "1");
    EXPECT_EQ(xdg.args(), std::vector<std::string>{target});
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST(ShellOpen, ChildGetsNullStreamsAndLeavesNoZombie) {
    RecordingXdgOpen xdg;
    shell_open("https://example.org/tải về");
    ASSERT_TRUE(xdg.called_within(5s));
    EXPECT_EQ(xdg.args(), std::vector<std::string>{"https://example.org/tải về"});
    EXPECT_EQ(xdg.field("stdin"), "/dev/null");
    EXPECT_EQ(xdg.field("stdout"), "/dev/null");
    EXPECT_EQ(xdg.field("stderr"), "/dev/null");
    pid_t pid = std::stoi(xdg.field("pid"));
    // Once it ends it must be reaped: a zombie keeps its /proc entry in state Z.
    ASSERT_TRUE(wait_until([&] { return is_zombie_or_gone(pid); }, 5s));
    // The wait above covers the script's own running time, so these five seconds measure the
    // reaping alone.
    EXPECT_TRUE(wait_until([&] { return is_gone(pid); }, 5s));
}

// PATH holds nothing but an empty folder, so no xdg-open can be found. The test passes when
// shell_open returns without throwing or crashing.
TEST(ShellOpen, MissingOpenerIsSilent) {
    TempDir empty;
    ScopedEnv env;
    env.set("PATH", empty.path().native());
    shell_open("/tmp");
    SUCCEED();
}

TEST(FileUri, PercentEncodesEverythingOutsideTheUnreservedSet) {
    // Escaping works on UTF-8 bytes, not characters: à becomes %C3%A0 and ệ becomes %E1%BB%87.
    // Slashes stay as separators, and a literal % must become %25 to survive decoding.
    EXPECT_EQ(linux_desktop::file_uri("/home/an/Tài liệu #1 100%.pdf"),
              "file:///home/an/T%C3%A0i%20li%E1%BB%87u%20%231%20100%25.pdf");
    EXPECT_EQ(linux_desktop::file_uri("/a/b-c_d.e~f"), "file:///a/b-c_d.e~f");
    // GLib, as a file manager would, reads the same path back.
    std::string path = "/tmp/x?y&z=1;[]'\"\n.txt";
    gchar* back = g_filename_from_uri(linux_desktop::file_uri(path).c_str(), nullptr, nullptr);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(std::string(back), path);
    g_free(back);
}

TEST(FileUri, RelativePathsBecomeAbsolute) {
    auto uri = linux_desktop::file_uri("report.pdf");
    EXPECT_TRUE(uri.starts_with("file:///")) << uri;
    EXPECT_TRUE(uri.ends_with("/report.pdf")) << uri;
}

TEST(FileUri, ReadsBackLocalUrisOnly) {
    struct Case {
        const char* uri;
        std::optional<std::string> path;
    };
    // An empty host and localhost both mean this machine; another host, another scheme or a path
    // without a leading slash gives no path. Escapes are decoded to raw bytes, so %23 becomes #.
    const Case cases[] = {
        {"file:///home/an/T%C3%A0i%20li%E1%BB%87u.pdf", "/home/an/Tài liệu.pdf"},
        {"file://localhost/srv/a%23b", "/srv/a#b"},
        {"file:///x/%FF.bin", "/x/\xff.bin"}, // the name's own bytes, UTF-8 or not
        {"file://other-host/srv/a", std::nullopt},
        {"https://example.org/a", std::nullopt},
        {"file:relative", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(linux_desktop::path_from_file_uri(c.uri), c.path) << c.uri;
    EXPECT_EQ(linux_desktop::file_uri_from_path("relative/a.txt"), std::nullopt);
    EXPECT_EQ(linux_desktop::file_uri_from_path("/a b"), "file:///a%20b");
}

constexpr const char* file_manager_xml = R"(<interface name="org.freedesktop.FileManager1">
  <method name="ShowItems"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
</interface>)";

class Reveal : public ::testing::Test {
protected:
    void SetUp() override { m_env.set("DBUS_SESSION_BUS_ADDRESS", m_bus.address()); }

    DbusSession m_bus;
    ScopedEnv m_env;
    RecordingXdgOpen m_xdg;
    TempDir m_files;
};

TEST_F(Reveal, AsksTheFileManagerToShowTheFile) {
    std::mutex mutex;
    std::vector<std::string> shown;
    DbusStandIn file_manager(m_bus.address(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                             file_manager_xml, [&](const std::string& method, GVariant* params) -> GVariant* {
                                 if (method != "ShowItems")
                                     return nullptr;
                                 GVariantIter* uris = nullptr;
                                 // The as part yields a newly allocated iterator that must be
                                 // freed, while &s only borrows each string from params; push_back
                                 // makes the copy that outlives the call.
                                 g_variant_get(params, "(as&s)", &uris, nullptr);
                                 const gchar* uri = nullptr;
                                 std::lock_guard lock(mutex);
                                 while (g_variant_iter_next(uris, "&s", &uri))
                                     shown.push_back(uri);
                                 g_variant_iter_free(uris);
                                 return nullptr;
                             });
    auto file = m_files / "Hợp đồng (bản 2).pdf";
    write_file(file, "%PDF-1.4\n");
    reveal(file);
    ASSERT_TRUE(wait_until(
        [&] {
            std::lock_guard lock(mutex);
            return !shown.empty();
        },
        5s));
    {
        std::lock_guard lock(mutex);
        ASSERT_EQ(shown.size(), 1u);
        gchar* back = g_filename_from_uri(shown[0].c_str(), nullptr, nullptr);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(std::filesystem::path(back), file);
        g_free(back);
    }
    // Shown by the file manager: the folder is not opened as well.
    EXPECT_FALSE(m_xdg.called_within(500ms));
}

// Nothing owns the file manager's name on this bus, so xdg-open must receive the parent folder,
// not the file.
TEST_F(Reveal, WithoutAFileManagerOpensTheFolder) {
    auto file = m_files / "kết quả.docx";
    write_file(file, "x");
    reveal(file);
    ASSERT_TRUE(m_xdg.called_within(8s));
    EXPECT_EQ(m_xdg.args(), std::vector<std::string>{m_files.path().native()});
}

TEST_F(Reveal, WithoutASessionBusOpensTheFolder) {
    // Replaces the address from SetUp with a socket path that does not exist. The file is not
    // created either, so the folder has to come from the path alone.
    m_env.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (m_files / "no-bus").native());
    auto file = m_files / "a.pdf";
    reveal(file);
    ASSERT_TRUE(m_xdg.called_within(8s));
    EXPECT_EQ(m_xdg.args(), std::vector<std::string>{m_files.path().native()});
}

struct DirCase {
    const char* name;
    std::optional<std::string> dirs_file; // content of user-dirs.dirs, none: no file
    std::string expected;                 // with "@" standing for $HOME
};

void PrintTo(const DirCase& c, std::ostream* os) {
    *os << c.name;
}

class ReceivedFilesDir : public ::testing::TestWithParam<DirCase> {};

TEST_P(ReceivedFilesDir, FollowsTheUserDownloadFolder) {
    TempDir home, config;
    ScopedEnv env;
    env.set("HOME", home.path().native());
    env.set("XDG_CONFIG_HOME", config.path().native());
    if (GetParam().dirs_file)
        write_file(config / "user-dirs.dirs", *GetParam().dirs_file);
    std::string expected = GetParam().expected;
    // The temporary home is not known when the cases are built, so the marker is swapped here:
    // with home /tmp/h, "@/Downloads/Orvi" becomes "/tmp/h/Downloads/Orvi".
    if (expected.starts_with("@"))
        expected = home.path().native() + expected.substr(1);
    EXPECT_EQ(received_files_dir(), std::filesystem::path(expected));
}

// A download folder counts only when its line is active, its value quoted, and the path absolute
// or based on $HOME; otherwise Downloads in the home folder stands in. Orvi is appended either
// way. Case names become part of the test names, so they keep to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    UserDirs, ReceivedFilesDir,
    ::testing::Values(
        DirCase{"no_file", std::nullopt, "@/Downloads/Orvi"},
        DirCase{"home_relative", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOWNLOAD_DIR=\"$HOME/Tải về\"\n",
                "@/Tải về/Orvi"},
        DirCase{"absolute", "# written by xdg-user-dirs-update\nXDG_DOWNLOAD_DIR=\"/srv/dl\"\n",
                "/srv/dl/Orvi"},
        DirCase{"escaped_quote", "XDG_DOWNLOAD_DIR=\"$HOME/my \\\"dl\\\"\"\n", "@/my \"dl\"/Orvi"},
        DirCase{"relative_value_ignored", "XDG_DOWNLOAD_DIR=\"dl\"\n", "@/Downloads/Orvi"},
        DirCase{"commented_out", "#XDG_DOWNLOAD_DIR=\"/srv/dl\"\n", "@/Downloads/Orvi"},
        DirCase{"unquoted_ignored", "XDG_DOWNLOAD_DIR=/srv/dl\n", "@/Downloads/Orvi"},
        DirCase{"other_keys_only", "XDG_MUSIC_DIR=\"$HOME/Music\"\n", "@/Downloads/Orvi"}),
    [](const auto& info) { return std::string(info.param.name); });

// The leading dot matters: paths compare element by element, so "Downloads/Orvi" would not equal
// the expected "./Downloads/Orvi".
TEST(ReceivedFilesDirNoHome, FallsBackToTheWorkingFolder) {
    ScopedEnv env;
    env.set("HOME", std::nullopt);
    env.set("XDG_CONFIG_HOME", std::nullopt);
    EXPECT_EQ(received_files_dir(), std::filesystem::path(".") / "Downloads" / "Orvi");
}

TEST(ReceivedFilesDirConfig, RelativeConfigHomeIsIgnored) {
    TempDir home;
    ScopedEnv env;
    env.set("HOME", home.path().native());
    env.set("XDG_CONFIG_HOME", "relative/config");
    std::filesystem::create_directories(home / ".config");
    // The folder name differs from the default Downloads, so the result proves that this file was
    // read.
    write_file(home / ".config" / "user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/DL\"\n");
    EXPECT_EQ(received_files_dir(), home / "DL" / "Orvi");
}

} // namespace
} // namespace orvi::sys
