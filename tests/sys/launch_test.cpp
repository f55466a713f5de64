/*
 * Checks how a numbered tile becomes a running program, a folder or an address. The fixture swaps
 * PATH for a folder of shell scripts that log their own name and arguments, so a test installs
 * some names, launches a tile and reads back what ran, in order. Launching does not wait for the
 * program, so the log is polled. Other tests call the resolving functions directly, with HOME and
 * XDG_CONFIG_HOME pointed into the same temporary folder, to check targets and lookups without
 * starting anything.
 */
#include "sys/launch.h"
#include "sys/linux/launch_candidates.h"

#include "support/process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace orvi::sys {
namespace {

using namespace std::chrono_literals;
using testing::read_file;
using testing::TempDir;
using testing::wait_until;
using testing::write_file;

// A folder of stand-in programs that is the whole PATH: each records its name and arguments, one
// per line, then a blank line, into the log, and exits with the status it was given.
class FakePrograms : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(bin());
        // With this folder as the whole PATH, tools installed on the machine cannot be picked. The
        // scripts therefore call their own helpers by absolute path.
        setenv("PATH", bin().c_str(), 1);
        setenv("HOME", (m_dir / "home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_dir / "config").c_str(), 1);
    }

    std::filesystem::path bin() const { return m_dir / "bin"; }
    std::filesystem::path log() const { return m_dir / "log"; }

    // The script logs first, then runs `extra`, then exits with `status`, so a failing program is
    // recorded too. The exit line follows `extra` directly, so a non-empty `extra` has to end with
    // a newline.
    void add(const std::string &name, int status = 0, const std::string &extra = {}) {
        std::filesystem::path path = bin() / name;
        write_file(
            path,
            "#!/bin/sh\n"
            "{ echo \"$(/usr/bin/basename \"$0\")\"; for a in \"$@\"; do echo \"$a\"; done; echo; } >> '" +
                log().string() + "'\n" + extra + "exit " + std::to_string(status) + "\n");
        // The lookup passes over files without execute permission, so the script would be ignored
        // without this.
        chmod(path.c_str(), 0755);
    }

    // The recorded runs, each its argv.
    std::vector<std::vector<std::string>> runs() const {
        std::vector<std::vector<std::string>> result;
        // The log is created by the first program that runs, so no file means no runs.
        if (!std::filesystem::exists(log()))
            return result;
        std::istringstream in(read_file(log()));
        std::vector<std::string> current;
        for (std::string line; std::getline(in, line);) {
            // A run counts once its closing blank line is there, so a half-written record is not
            // returned. An empty argument would look like that blank line and split the run in
            // two.
            if (line.empty()) {
                result.push_back(current);
                current.clear();
            } else {
                current.push_back(line);
            }
        }
        return result;
    }

    // Runs tile n and waits until `count` programs have recorded themselves.
    std::vector<std::vector<std::string>> launch_and_wait(int n, std::size_t count) {
        launch_tool(n);
        // The result of the wait is not checked: after a timeout the caller compares whatever was
        // recorded and fails with the actual runs shown.
        wait_until([&] { return runs().size() >= count; }, 10s);
        std::this_thread::sleep_for(100ms); // a further, unwanted run would show up by now
        return runs();
    }

    TempDir m_dir;
};

using Runs = std::vector<std::vector<std::string>>;

// Shared by the PrintTo overloads, which GoogleTest finds by argument type and uses to show a case
// by its name in failure messages.
template <typename Case> void print_case_name(const Case &c, std::ostream *os) {
    *os << c.name;
}

struct CandidateCase {
    const char *name;
    int tile;
    std::vector<std::string> installed;
    std::vector<std::string> expected;
};

void PrintTo(const CandidateCase &c, std::ostream *os) {
    print_case_name(c, os);
}

// FakePrograms is already a Test, so the parameter comes from WithParamInterface; TestWithParam
// would bring in a second Test base.
class TileCandidates : public FakePrograms, public ::testing::WithParamInterface<CandidateCase> {};

TEST_P(TileCandidates, RunsTheFirstInstalledCandidateWithItsArguments) {
    const CandidateCase &c = GetParam();
    // The order of installing carries no preference: flameshot is added first in the first case,
    // yet gnome-screenshot must win.
    for (const auto &program : c.installed)
        add(program);
    EXPECT_EQ(launch_and_wait(c.tile, 1), Runs{c.expected});
}

// Each case installs a lower choice next to the expected one, or one program alone. Removing
// gnome-screenshot, spectacle and xfce4-screenshooter in turn walks tile 1 down to flameshot. The
// arguments belong to the tile as well as the program: gnome-screenshot gets -a on tile 1 and -i
// on tile 2.
INSTANTIATE_TEST_SUITE_P(
    Tiles, TileCandidates,
    ::testing::Values(
        CandidateCase{"ScreenshotPrefersGnome",
                      1,
                      {"flameshot", "spectacle", "gnome-screenshot"},
                      {"gnome-screenshot", "-a"}},
        CandidateCase{"ScreenshotSpectacle", 1, {"flameshot", "spectacle"}, {"spectacle", "-r"}},
        CandidateCase{
            "ScreenshotXfce", 1, {"flameshot", "xfce4-screenshooter"}, {"xfce4-screenshooter", "-r"}},
        CandidateCase{"ScreenshotFlameshot", 1, {"flameshot"}, {"flameshot", "gui"}},
        CandidateCase{"RecorderBeforeScreenshotTool", 2, {"gnome-screenshot", "peek"}, {"peek"}},
        CandidateCase{
            "InteractiveScreenshot", 2, {"gnome-screenshot", "flameshot"}, {"gnome-screenshot", "-i"}},
        CandidateCase{"CalculatorGnome", 4, {"xcalc", "gnome-calculator"}, {"gnome-calculator"}},
        CandidateCase{"CalculatorXcalc", 4, {"xcalc"}, {"xcalc"}},
        CandidateCase{
            "MonitorPlasma", 5, {"xfce4-taskmanager", "plasma-systemmonitor"}, {"plasma-systemmonitor"}},
        CandidateCase{
            "SoundGnome", 6, {"pavucontrol", "gnome-control-center"}, {"gnome-control-center", "sound"}},
        CandidateCase{"SoundPavucontrol", 6, {"pavucontrol"}, {"pavucontrol"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(FakePrograms, NothingRunsWhenNoCandidateIsInstalledOrTheTileIsUnknown) {
    add("unrelated");
    // Tiles 3 and 7 are left out because they resolve to something to open, not to commands.
    for (int n : {0, 1, 2, 4, 5, 6, 8, 9, -1})
        launch_tool(n);
    // Something that must not happen cannot be polled for, so give a wrong launch time to reach
    // the log.
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(runs().empty());
    EXPECT_TRUE(resolve_tool_launch(4).commands.empty());
}

TEST_F(FakePrograms, LockFallsBackWhenTheSessionLockFails) {
    // Exit status 1 makes the launcher go on to the next command, so two runs are awaited, in this
    // order.
    add("loginctl", 1);
    add("xdg-screensaver");
    EXPECT_EQ(launch_and_wait(8, 2), (Runs{{"loginctl", "lock-session"}, {"xdg-screensaver", "lock"}}));
}

// Both lockers are installed, so the second is missing from the log because the first exited with
// 0, not because it could not be found.
TEST_F(FakePrograms, LockStopsAtTheFirstThatSucceeds) {
    add("loginctl", 0);
    add("xdg-screensaver");
    EXPECT_EQ(launch_and_wait(8, 1), (Runs{{"loginctl", "lock-session"}}));
}

// The tool runs in a session of its own, with stdio on /dev/null and none of our other
// descriptors, and leaves no child process of ours behind.
TEST_F(FakePrograms, StartsDetachedWithoutOurDescriptorsAndLeavesNoZombie) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0); // deliberately inheritable
    std::string probe = m_dir.path() / "probe";
    // The script reports on its own shell through $$, so the pipes of the command substitutions do
    // not get in the way. Field 6 of stat is the session, and cut can count fields by spaces
    // because the program name has none. The report is written under a temporary name and then
    // moved, so the test never reads half of it.
    add("gnome-calculator", 0,
        "a=$(/usr/bin/readlink /proc/$$/fd/0); b=$(/usr/bin/readlink /proc/$$/fd/1);"
        " c=$(/usr/bin/readlink /proc/$$/fd/2); s=$(/usr/bin/cut -d' ' -f6 /proc/$$/stat);"
        " if [ -e /proc/$$/fd/" +
            std::to_string(fds[1]) +
            " ]; then i=leaked; else i=closed; fi;"
            " echo \"$a $b $c $s $i\" > '" +
            probe + ".tmp'; /usr/bin/mv '" + probe + ".tmp' '" + probe + "'\n");
    launch_tool(4);
    ASSERT_TRUE(wait_until([&] { return std::filesystem::exists(probe); }, 10s));
    std::istringstream in(read_file(probe));
    std::string in0, out1, err2, sid, inherited;
    in >> in0 >> out1 >> err2 >> sid >> inherited;
    EXPECT_EQ(in0, "/dev/null");
    EXPECT_EQ(out1, "/dev/null");
    EXPECT_EQ(err2, "/dev/null");
    EXPECT_NE(std::stol(sid), static_cast<long>(getsid(0)));
    EXPECT_EQ(inherited, "closed");
    errno = 0;
    // ECHILD means this process has no children at all, neither running nor waiting to be reaped;
    // a zombie would have returned its pid. This holds only while the test starts no other child.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    close(fds[0]);
    close(fds[1]);
}

TEST_F(FakePrograms, FoldersAndAddressesGoToTheDesktopHandler) {
    ToolLaunch downloads = resolve_tool_launch(3);
    EXPECT_TRUE(downloads.commands.empty());
    // No user-dirs.dirs was written, so the folder falls back to Downloads under HOME.
    EXPECT_EQ(downloads.open_target, (m_dir / "home" / "Downloads").string());
    ToolLaunch trash = resolve_tool_launch(7);
    EXPECT_TRUE(trash.commands.empty());
    EXPECT_EQ(trash.open_target, "trash:///");
}

struct UserDirsCase {
    const char *name;
    std::string file;                // empty: no user-dirs.dirs
    std::string expected_under_home; // relative to HOME, or absolute when starting with '/'
};

void PrintTo(const UserDirsCase &c, std::ostream *os) {
    print_case_name(c, os);
}

class DownloadDir : public FakePrograms, public ::testing::WithParamInterface<UserDirsCase> {};

TEST_P(DownloadDir, FollowsTheUserDirsFile) {
    const UserDirsCase &c = GetParam();
    if (!c.file.empty())
        write_file(m_dir / "config" / "user-dirs.dirs", c.file);
    // An empty expectation leaves HOME as it is. Appending an empty path would add a trailing
    // slash, and the two paths would no longer compare equal.
    std::filesystem::path expected = m_dir / "home";
    if (c.expected_under_home.starts_with("/"))
        expected = c.expected_under_home;
    else if (!c.expected_under_home.empty())
        expected /= c.expected_under_home;
    EXPECT_EQ(xdg_download_dir(), expected);
}

// A value counts when it is quoted and starts with $HOME or a slash. Commented, unquoted and
// relative values are passed over, and the result is the same Downloads folder as with no file.
INSTANTIATE_TEST_SUITE_P(
    Files, DownloadDir,
    ::testing::Values(UserDirsCase{"NoFile", "", "Downloads"},
                      UserDirsCase{"HomeRelative",
                                   "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                   "XDG_DOWNLOAD_DIR=\"$HOME/Tải về\"\n",
                                   "Tải về"},
                      UserDirsCase{"Absolute", "XDG_DOWNLOAD_DIR=\"/srv/incoming\"\n", "/srv/incoming"},
                      UserDirsCase{"CommentedOut", "#XDG_DOWNLOAD_DIR=\"$HOME/Elsewhere\"\n", "Downloads"},
                      UserDirsCase{"Unquoted", "XDG_DOWNLOAD_DIR=$HOME/Elsewhere\n", "Downloads"},
                      UserDirsCase{"RelativeIgnored", "XDG_DOWNLOAD_DIR=\"Elsewhere\"\n", "Downloads"},
                      UserDirsCase{"HomeItself", "XDG_DOWNLOAD_DIR=\"$HOME\"\n", ""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(FakePrograms, PathLookupSkipsRelativeEntriesAndFilesThatCannotRun) {
    add("kcalc");
    write_file(bin() / "galculator", "#!/bin/sh\n");
    chmod((bin() / "galculator").c_str(), 0644);
    std::filesystem::create_directories(bin() / "xcalc"); // a folder is not a program
    std::filesystem::path here = m_dir / "here";
    std::filesystem::create_directories(here);
    write_file(here / "gnome-calculator", "#!/bin/sh\n");
    chmod((here / "gnome-calculator").c_str(), 0755);
    // Makes the relative PATH entries point at a folder that does hold a runnable
    // gnome-calculator, so skipping them is what keeps it from being found.
    std::filesystem::current_path(here);
    // The leading empty entry traditionally means the current folder, just as "." does; only the
    // last entry is absolute.
    setenv("PATH", (std::string(":.:") + bin().string()).c_str(), 1);
    EXPECT_EQ(find_on_path("kcalc"), bin() / "kcalc");
    EXPECT_TRUE(find_on_path("gnome-calculator").empty());
    EXPECT_TRUE(find_on_path("galculator").empty());
    EXPECT_TRUE(find_on_path("xcalc").empty());
    // From here this path leads to the real kcalc script, yet a name with a slash in it is not
    // resolved against the current folder.
    EXPECT_TRUE(find_on_path("../bin/kcalc").empty());
    // Leaves the temporary folder so that the process does not keep a working directory inside it.
    std::filesystem::current_path("/");
    ToolLaunch calc = resolve_tool_launch(4);
    // Only candidates that can run are listed, by bare name and not by full path, so kcalc alone
    // remains.
    ASSERT_EQ(calc.commands.size(), 1u);
    EXPECT_EQ(calc.commands[0], std::vector<std::string>{"kcalc"});
}

} // namespace
} // namespace orvi::sys
