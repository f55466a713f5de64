/*
 * Checks that the desktop entry written for autostart starts exactly the running program, however
 * awkward its path. A helper parses an entry back into an argument list, and the tests compare
 * that list with the program's path. The text functions are tested on their own first; a fixture
 * then points the configuration variables into a temporary folder and switches autostart on and
 * off there. The last test copies this binary into an oddly named folder and runs one test of the
 * copy as a child process.
 */
#include "sys/autostart.h"

#include "sys/linux/desktop_entry.h"

#include "support/process.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace orvi::sys {
namespace {

using namespace orvi::testing;
using linux_desktop::desktop_entry_exec;
using linux_desktop::desktop_exec_value;

// What a desktop session runs for an Exec value: the string type unescaped by the key-file reader,
// "%%" read as "%", then the quoting rules, which GLib's shell parser implements.
std::vector<std::string> parse_exec_like_a_session(const std::string& entry_text) {
    GKeyFile* file = g_key_file_new();
    std::vector<std::string> argv;
    if (g_key_file_load_from_data(file, entry_text.data(), entry_text.size(), G_KEY_FILE_NONE, nullptr)) {
        // This undoes the key file's own escapes, so two backslashes in the file become one. A
        // missing key gives null, and argv then stays empty like after any other failure here.
        gchar* exec = g_key_file_get_string(file, "Desktop Entry", "Exec", nullptr);
        if (exec) {
            std::string unpercent;
            for (const char* p = exec; *p; ++p) {
                unpercent += *p;
                // Skips the second sign of a pair: "100%%" becomes "100%". A single "%" is kept as
                // it is.
                if (*p == '%' && p[1] == '%')
                    ++p;
            }
            gchar** args = nullptr;
            // Fails on text such as an unclosed quote and then sets no list, which is why the list
            // is freed inside this branch.
            if (g_shell_parse_argv(unpercent.c_str(), nullptr, &args, nullptr)) {
                for (gchar** a = args; *a; ++a)
                    argv.emplace_back(*a);
                g_strfreev(args);
            }
            g_free(exec);
        }
    }
    g_key_file_free(file);
    return argv;
}

class ExecValue : public ::testing::TestWithParam<const char*> {};

// Comparing with a list of one element catches a path split at a space as well as a changed
// character.
TEST_P(ExecValue, RunsExactlyThatProgram) {
    std::string program = GetParam();
    auto text = linux_desktop::autostart_entry_text(program);
    EXPECT_EQ(parse_exec_like_a_session(text), std::vector<std::string>{program}) << text;
}

// After a plain path, each one holds something that a layer of the format treats specially: spaces
// and quotes, shell characters, field codes such as %u, or a newline that would end the key's line
// if written raw.
INSTANTIATE_TEST_SUITE_P(Paths, ExecValue,
                         ::testing::Values("/usr/bin/orvi", "/home/an/Ứng dụng/Orvi Island/orvi",
                                           "/opt/o\"rvi", "/opt/$HOME/orvi", "/opt/`id`/orvi",
                                           "/opt/a\\b/orvi", "/opt/100%/%u %f/orvi", "/opt/a'b/orvi",
                                           "/opt/new\nline/orvi", "/opt/tab\there/orvi"));

TEST(ExecValueText, EscapesInTheDocumentedOrder) {
    EXPECT_EQ(desktop_exec_value("/usr/bin/orvi"), "\"/usr/bin/orvi\"");
    // The quoting escape's backslash is then doubled by the string escape.
    EXPECT_EQ(desktop_exec_value("/a\"b"), "\"/a\\\\\"b\"");
    // "$" and the backtick follow the same two steps: "$" becomes "\$" by quoting, then "\\$" in
    // the file.
    EXPECT_EQ(desktop_exec_value("/a$b`c"), "\"/a\\\\$b\\\\`c\"");
    // One backslash becomes two by quoting and four by the string escape; the C++ literal doubles
    // them once more.
    EXPECT_EQ(desktop_exec_value("/a\\b"), "\"/a\\\\\\\\b\"");
    EXPECT_EQ(desktop_exec_value("/50%"), "\"/50%%\"");
}

TEST(DesktopEntryExec, ReadsOnlyTheMainGroup) {
    // Blanks around "=" are dropped, but the quotes stay: the result is the raw value, not a
    // parsed command.
    EXPECT_EQ(desktop_entry_exec("[Desktop Entry]\nName=Orvi\nExec = \"/x\"\n"), "\"/x\"");
    // The action's Exec comes first in the text and must still be passed over. The carriage return
    // is not part of the value.
    EXPECT_EQ(desktop_entry_exec("[Desktop Action new]\nExec=/y\n[Desktop Entry]\nExec=/x\r\n"), "/x");
    EXPECT_EQ(desktop_entry_exec("[Other]\nExec=/y\n"), std::nullopt);
    // The whole key has to match, not just its first letters.
    EXPECT_EQ(desktop_entry_exec("[Desktop Entry]\nExecutable=/y\n"), std::nullopt);
}

class Autostart : public ::testing::Test {
protected:
    void SetUp() override {
        // The two variables name different folders, so a test can tell which one decided where the
        // entry went.
        m_env.set("HOME", (m_dir / "home").native());
        m_env.set("XDG_CONFIG_HOME", (m_dir / "config").native());
    }
    std::filesystem::path entry() const { return m_dir / "config" / "autostart" / "orvi.desktop"; }
    // The link resolves to this test binary, which is the program that autostart has to name here.
    std::string own_path() const { return std::filesystem::read_symlink("/proc/self/exe").native(); }

    TempDir m_dir;
    ScopedEnv m_env;
};

TEST_F(Autostart, SetWritesTheEntryAndClearRemovesIt) {
    EXPECT_FALSE(autostart_enabled());
    set_autostart(true);
    ASSERT_TRUE(std::filesystem::exists(entry()));
    std::string text = read_file(entry());
    EXPECT_NE(text.find("[Desktop Entry]\n"), std::string::npos);
    EXPECT_NE(text.find("\nType=Application\n"), std::string::npos);
    EXPECT_NE(text.find("\nName=Orvi\n"), std::string::npos);
    EXPECT_EQ(parse_exec_like_a_session(text), std::vector<std::string>{own_path()});
    EXPECT_TRUE(autostart_enabled());
    // Only the entry remains: the temporary copy was renamed into place.
    std::size_t files = 0;
    for (auto& e : std::filesystem::directory_iterator(entry().parent_path()))
        files += e.is_regular_file();
    EXPECT_EQ(files, 1u);

    // Both switches can be repeated: turning it on again keeps the entry, and turning it off with
    // no entry left changes nothing.
    set_autostart(true);
    EXPECT_TRUE(autostart_enabled());
    set_autostart(false);
    EXPECT_FALSE(std::filesystem::exists(entry()));
    EXPECT_FALSE(autostart_enabled());
    set_autostart(false);
    EXPECT_FALSE(autostart_enabled());
}

TEST_F(Autostart, AnEntryForAnotherProgramIsNotOurs) {
    std::filesystem::create_directories(entry().parent_path());
    // File name and Name match ours and Exec alone points elsewhere, so the answer has to come
    // from Exec. Turning autostart on then replaces the foreign entry.
    write_file(entry(), "[Desktop Entry]\nType=Application\nName=Orvi\nExec=\"/somewhere/else/orvi\"\n");
    EXPECT_FALSE(autostart_enabled());
    set_autostart(true);
    EXPECT_TRUE(autostart_enabled());
    EXPECT_EQ(parse_exec_like_a_session(read_file(entry())), std::vector<std::string>{own_path()});
}

TEST_F(Autostart, RelativeConfigHomeFallsBackToHomeConfig) {
    m_env.set("XDG_CONFIG_HOME", "not/absolute");
    set_autostart(true);
    EXPECT_TRUE(std::filesystem::exists(m_dir / "home" / ".config" / "autostart" / "orvi.desktop"));
    EXPECT_TRUE(autostart_enabled());
}

TEST_F(Autostart, UnwritableFolderLeavesThingsAsTheyWere) {
    // A plain file where the folder should be: nothing can be written there, even as root.
    std::filesystem::create_directories(entry().parent_path().parent_path());
    write_file(entry().parent_path(), "not a folder");
    set_autostart(true);
    EXPECT_FALSE(autostart_enabled());
    EXPECT_EQ(read_file(entry().parent_path()), "not a folder");
    // Clearing must not remove the file that stands where the folder should be.
    set_autostart(false);
    EXPECT_EQ(read_file(entry().parent_path()), "not a folder");
}

TEST_F(Autostart, NoHomeAtAllIsNeverEnabled) {
    m_env.set("HOME", std::nullopt);
    m_env.set("XDG_CONFIG_HOME", std::nullopt);
    set_autostart(true);
    EXPECT_FALSE(autostart_enabled());
}

// Run inside a copy of this test program placed under an awkward folder name: the entry written
// there must start that copy.
TEST(AutostartChild, WritesEntryForItself) {
    // A normal run has to skip this: without the parent's variables it would write an entry into
    // the real user's configuration.
    if (!std::getenv("ORVI_AUTOSTART_CHILD"))
        GTEST_SKIP() << "only as the child of AutostartFromAwkwardPath";
    set_autostart(true);
    // The parent looks for this line in the child's output.
    std::printf("enabled=%d\n", autostart_enabled() ? 1 : 0);
}

TEST(AutostartFromAwkwardPath, EntryStartsTheProgramWhereverItLives) {
    TempDir dir;
    auto folder = dir / "Ứng dụng \"$HOME\" `x` 100% a\\b";
    std::filesystem::create_directories(folder);
    auto copy = folder / "orvi tests";
    // A real copy is needed: a symbolic link would make /proc/self/exe in the child resolve to the
    // original binary.
    std::filesystem::copy_file("/proc/self/exe", copy);
    ::chmod(copy.c_str(), 0755);
    // The filter limits the child to the one test that writes the entry, so it does not start a
    // child of its own.
    auto result = run({copy.native(), "--gtest_filter=AutostartChild.*"},
                      {{"ORVI_AUTOSTART_CHILD", "1"},
                       {"HOME", (dir / "home").native()},
                       {"XDG_CONFIG_HOME", (dir / "config").native()}});
    ASSERT_EQ(result.exit_code, 0) << result.out << result.err;
    EXPECT_NE(result.out.find("enabled=1"), std::string::npos) << result.out;
    auto text = read_file(dir / "config" / "autostart" / "orvi.desktop");
    EXPECT_EQ(parse_exec_like_a_session(text), std::vector<std::string>{copy.native()}) << text;
}

} // namespace
} // namespace orvi::sys
