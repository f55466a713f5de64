/*
 * Forks a child that enters its own namespaces, mounts the tmpfs, runs the body and sends one
 * tagged message back through a pipe. The parent reads that pipe to its end, then waits for the
 * child and turns the tag into a result or a skip reason. The child leaves through _exit, so exit
 * handlers inherited from the test program do not run a second time.
 */
#include "docs/small_disk.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fmt/format.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orvi::testing {

namespace {

bool write_proc(const char* file, const std::string& text) {
    int fd = ::open(file, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return ok;
}

// In the child: a mount namespace (with a user namespace when not root), then the tmpfs.
std::string enter_small_disk(const std::filesystem::path& folder, std::size_t bytes) {
    // Read before unshare: inside a new user namespace these calls give the overflow id until the
    // maps are written.
    uid_t uid = ::geteuid();
    gid_t gid = ::getegid();
    int flags = CLONE_NEWNS | (uid == 0 ? 0 : CLONE_NEWUSER);
    if (::unshare(flags) != 0)
        return fmt::format("unshare: {}", std::strerror(errno));
    if (uid != 0) {
        // An unprivileged process may write gid_map only once setgroups is denied, so this comes
        // first. Its result is ignored because a denial that was needed but failed makes the
        // gid_map write below fail too.
        write_proc("/proc/self/setgroups", "deny");
        if (!write_proc("/proc/self/uid_map", fmt::format("{} {} 1", uid, uid)) ||
            !write_proc("/proc/self/gid_map", fmt::format("{} {} 1", gid, gid)))
            return "uid_map refused";
    }
    // Keep the mount private to this namespace.
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return fmt::format("private mounts: {}", std::strerror(errno));
    std::string options = fmt::format("size={}", bytes);
    if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0)
        return fmt::format("mount tmpfs: {}", std::strerror(errno));
    return {};
}

} // namespace

std::optional<std::string> run_on_small_disk(const std::filesystem::path& folder, std::size_t bytes,
                                             const std::function<std::string()>& body, std::string& why) {
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        why = "pipe";
        return std::nullopt;
    }
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(report[0]);
        std::string failure = enter_small_disk(folder, bytes);
        // The first byte tells the parent whether the body ran.
        std::string message = failure.empty() ? "R" + body() : "S" + failure;
        std::size_t done = 0;
        // A pipe may take only part of a long report, so the rest is sent from where the last
        // write stopped.
        while (done < message.size()) {
            ssize_t n = ::write(report[1], message.data() + done, message.size() - done);
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(report[1]);
    // End of file comes only when every write end is closed, hence the close above. Reading before
    // waitpid matters as well: a child with a report larger than the pipe would block in write and
    // never exit.
    std::string message;
    char buffer[4096];
    while (true) {
        ssize_t n = ::read(report[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        message.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(report[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Even an empty result arrives as "R", so no bytes at all means the child died first. That
    // gives a value rather than nullopt, so the caller does not take it for a skip.
    if (message.empty()) {
        why = "the child ended without a report";
        return std::string("child crashed");
    }
    if (message[0] == 'S') {
        why = message.substr(1);
        return std::nullopt;
    }
    return message.substr(1);
}

} // namespace orvi::testing
