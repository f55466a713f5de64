// Started programs: a group or session of their own, the standard descriptors as asked, the given
// environment, nothing else of ours, and the system's message when they cannot start.

#include "sys/linux/process_start.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace orvi::sys::linux_desktop {
namespace {

// Fields 5 and 6 of /proc/PID/stat (process group, session), after the command name.
std::pair<pid_t, pid_t> group_and_session(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    std::istringstream rest(line.substr(line.rfind(')') + 2));
    std::string state;
    pid_t parent = 0, group = 0, session = 0;
    rest >> state >> parent >> group >> session;
    return {group, session};
}

// What the child wrote on the pipe given as its standard output, until it closed it.
std::string read_all(int fd) {
    std::string out;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        out.append(buffer, static_cast<std::size_t>(n));
    return out;
}

TEST(ProcessStart, ChildLeadsItsOwnGroupOrSession) {
    for (ChildGroup group : {ChildGroup::Own, ChildGroup::Session}) {
        auto pid = start_process({"/bin/sleep", {"sleep", "60"}, std::nullopt, group, {}});
        ASSERT_TRUE(pid) << pid.error();
        auto [child_group, child_session] = group_and_session(*pid);
        EXPECT_EQ(child_group, *pid);
        EXPECT_EQ(child_session, group == ChildGroup::Session ? *pid : ::getsid(0));
        ::kill(*pid, SIGKILL);
        int status = wait_for_exit(*pid);
        EXPECT_TRUE(WIFSIGNALED(status));
    }
}

TEST(ProcessStart, ChildGetsTheGivenEnvironmentDescriptorsAndNoOthers) {
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    int stray = ::open("/dev/null", O_RDONLY); // inheritable, yet never the child's
    ASSERT_GE(stray, 0);
    // The shell lists its own descriptors: the three standard ones only.
    auto pid = start_process({"/bin/sh",
                              {"sh", "-c", "echo \"$ORVI_TEST\"; ls /proc/$$/fd; read x || echo eof"},
                              std::vector<std::string>{"ORVI_TEST=given", "PATH=/usr/bin:/bin"},
                              ChildGroup::Own,
                              {ChildStream::null(), ChildStream::descriptor(fds[1]), ChildStream::null()}});
    ::close(fds[1]);
    ::close(stray);
    ASSERT_TRUE(pid) << pid.error();
    std::string output = read_all(fds[0]);
    ::close(fds[0]);
    int status = wait_for_exit(*pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(output, "given\n0\n1\n2\neof\n");
}

TEST(ProcessStart, ExitStatusComesBackAndAMissingProgramIsTheSystemsMessage) {
    auto pid = start_process({"/bin/sh", {"sh", "-c", "exit 7"}, std::nullopt, ChildGroup::Own, {}});
    ASSERT_TRUE(pid) << pid.error();
    int status = wait_for_exit(*pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 7);

    auto missing =
        start_process({"/nonexistent/program", {"program"}, std::nullopt, ChildGroup::Session, {}});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "No such file or directory");
}

} // namespace
} // namespace orvi::sys::linux_desktop
