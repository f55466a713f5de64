#include "sys/unnamed_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace orvi::sys {

namespace {

std::string errno_text() {
    return std::strerror(errno);
}

// The errors of a file system (or a kernel) that has no unnamed files: FAT, NFS, most FUSE file
// systems, kernels before 3.11 (which see O_DIRECTORY on a folder opened for writing).
bool refuses_unnamed_files(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == ENOSYS;
}

// Links the open unnamed file `fd` under `path`; fails with EEXIST on a taken name, never
// replacing it. AT_EMPTY_PATH names the descriptor itself; kernels before 6.10 allow that only
// to privileged callers, and the same inode is then reached through its /proc link instead.
int link_descriptor(int fd, const std::filesystem::path& path) {
    if (::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0)
        return 0;
    if (errno != ENOENT && errno != EPERM)
        return -1;
    char proc[40];
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
    return ::linkat(AT_FDCWD, proc, AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW);
}

} // namespace

std::expected<UnnamedFile, std::string>
UnnamedFile::create(const std::filesystem::path& folder,
                    const std::function<std::filesystem::path(std::uint64_t)>& part_name, Hiding wanted) {
    if (wanted == Hiding::Unnamed) {
        int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
        if (fd >= 0)
            return UnnamedFile(OpenFile(fd), {});
        if (!refuses_unnamed_files(errno))
            return std::unexpected(errno_text());
    }
    return create_part_file(part_name);
}

CreateResult UnnamedFile::name_new(const std::filesystem::path& path) {
    if (!m_part.empty())
        return name_part_file(path, false);
    if (!m_file.valid())
        return {CreateOutcome::Failed, std::strerror(EBADF)};
    if (link_descriptor(static_cast<int>(m_file.handle()), path) != 0) {
        if (errno == EEXIST)
            return {CreateOutcome::Exists, {}};
        return {CreateOutcome::Failed, errno_text()};
    }
    m_named = true;
    // A close that reports a failed write takes the name away again: a name never shows a file
    // whose bytes did not all arrive.
    if (auto closed = m_file.close(); !closed) {
        ::unlink(path.c_str());
        return {CreateOutcome::Failed, closed.error()};
    }
    return {CreateOutcome::Created, {}};
}

std::expected<void, std::string> UnnamedFile::name_replacing(const std::filesystem::path& path) {
    if (!m_part.empty()) {
        CreateResult renamed = name_part_file(path, true);
        if (renamed.outcome != CreateOutcome::Created)
            return std::unexpected(renamed.error);
        return {};
    }
    CreateResult named = name_new(path);
    if (named.outcome == CreateOutcome::Exists) {
        // A link cannot replace: the namesake goes first (a folder there stays, and refuses the name).
        if (::unlink(path.c_str()) != 0)
            return std::unexpected(errno_text());
        named = name_new(path);
    }
    if (named.outcome == CreateOutcome::Exists)
        return std::unexpected(std::string(std::strerror(EEXIST)));
    if (named.outcome == CreateOutcome::Failed)
        return std::unexpected(named.error);
    return {};
}

} // namespace orvi::sys
