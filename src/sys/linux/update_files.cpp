/*
 * Prepares the user's update folder, writes a file in pieces, reads one back and starts it as a
 * detached process. PartFile and InstallerFile each own one descriptor, -1 meaning none: a move
 * hands it over and the destructor closes what is left. InstallerFile keeps the same descriptor
 * from open through read to start_detached_installer, so the bytes read and the file made
 * executable are one inode even if the path is replaced meanwhile.
 */
#include "sys/update_files.h"

#include "sys/linux/process_start.h"
#include "sys/linux/xdg_dirs.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace orvi::sys {

namespace fs = std::filesystem;

namespace {

std::string errno_text(int err) {
    return std::strerror(err);
}

std::string not_ours(const fs::path& dir) {
    return "Thư mục cập nhật không thuộc về người dùng này: " + dir.string();
}

// The island's own folder: a real folder of ours (never a link), private to us.
std::expected<void, std::string> private_folder(const fs::path& dir) {
    // EEXIST also comes back for a plain file or a link, so the checks below judge whatever stands
    // there, made by this call or not.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return std::unexpected(errno_text(errno));
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0)
        return std::unexpected(errno_text(errno));
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return std::unexpected(not_ours(dir));
    // Mode 0755 gives 0755 & 077 = 055 and is cut to 0700; mode 0700 gives 0 and is left alone.
    if ((st.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0)
        return std::unexpected(errno_text(errno));
    return {};
}

// The user's cache folder holds ours; its mode is the user's and stays as it is. It may be a link
// of the user's to a folder of the user's. Refused only when another user could take our folder
// out of it and put one of theirs in its place: when it is not ours, or others may write to it.
std::expected<void, std::string> cache_folder(const fs::path& dir) {
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0)
        return std::unexpected(errno_text(errno));
    if (S_ISLNK(st.st_mode)) {
        if (st.st_uid != ::geteuid())
            return std::unexpected(not_ours(dir));
        // stat follows the link and overwrites st, so the type, owner and mode checks below judge
        // the target.
        if (::stat(dir.c_str(), &st) != 0)
            return std::unexpected(errno_text(errno));
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return std::unexpected(not_ours(dir));
    if ((st.st_mode & S_IWOTH) != 0)
        return std::unexpected("Người dùng khác có thể ghi vào thư mục bộ nhớ đệm: " + dir.string());
    return {};
}

} // namespace

std::expected<fs::path, std::string> update_download_dir() {
    auto home = linux_desktop::home_dir();
    if (!home && !std::getenv("XDG_CACHE_HOME"))
        return std::unexpected(std::string("Không tìm thấy thư mục của người dùng (HOME)"));
    // The placeholder home matters only when XDG_CACHE_HOME is set without HOME: an absolute value
    // wins, an empty or relative one leads to /nonexistent/.cache.
    fs::path cache = linux_desktop::base_dir("XDG_CACHE_HOME", ".cache", home.value_or("/nonexistent"));
    std::error_code ec;
    fs::create_directories(cache, ec);
    if (ec)
        return std::unexpected(ec.message());
    if (auto usable = cache_folder(cache); !usable)
        return std::unexpected(usable.error());
    fs::path dir = cache / "OrviUpdate";
    if (auto own = private_folder(dir); !own)
        return std::unexpected(own.error());
    return dir;
}

std::string installer_file_name(std::string_view version) {
    return "Orvi-Setup-" + std::string(version) + ".run";
}

std::expected<PartFile, std::string> PartFile::create(const fs::path& path) {
    // O_TRUNC empties a leftover of the same name, and O_NOFOLLOW fails on a link in the last path
    // component. The mode applies only when the file is created here.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return std::unexpected(errno_text(errno));
    PartFile file;
    file.m_handle = fd;
    return file;
}

PartFile::PartFile(PartFile&& other) noexcept : m_handle(other.m_handle) {
    other.m_handle = -1;
}

PartFile::~PartFile() {
    if (m_handle >= 0)
        ::close(static_cast<int>(m_handle));
}

std::expected<void, std::string> PartFile::write(std::string_view bytes) {
    while (!bytes.empty()) {
        // One call may take only part: if 6 of 10 bytes are written, the last 4 go round again. A
        // return of 0 is reported as EIO, so the loop cannot spin.
        ssize_t n = ::write(static_cast<int>(m_handle), bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return std::unexpected(errno_text(n < 0 ? errno : EIO));
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

std::expected<void, std::string> PartFile::close() {
    int fd = static_cast<int>(m_handle);
    // Given up before anything can fail, so the destructor does not close the same number again.
    m_handle = -1;
    bool synced = ::fsync(fd) == 0;
    // Saved because close may overwrite errno; the descriptor is closed either way, and an fsync
    // failure is reported first.
    int err = errno;
    bool closed = ::close(fd) == 0;
    if (!synced)
        return std::unexpected(errno_text(err));
    if (!closed)
        return std::unexpected(errno_text(errno));
    return {};
}

std::expected<InstallerFile, std::string> InstallerFile::open(const fs::path& path) {
    // Not through a link, and without waiting for a writer should a FIFO stand there.
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::unexpected(errno_text(errno));
    InstallerFile file;
    // Owned before the checks, so a failed fstat or a non-regular file still closes it on return.
    file.m_handle = fd;
    file.m_path = path;
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return std::unexpected(errno_text(errno));
    if (!S_ISREG(st.st_mode))
        return std::unexpected("Không phải một tệp thường: " + path.string());
    return file;
}

InstallerFile::InstallerFile(InstallerFile&& other) noexcept
    : m_path(std::move(other.m_path)), m_handle(other.m_handle) {
    other.m_handle = -1;
}

InstallerFile::~InstallerFile() {
    if (m_handle >= 0)
        ::close(static_cast<int>(m_handle));
}

std::expected<void, std::string>
InstallerFile::read(const std::function<void(std::string_view)>& piece) const {
    std::vector<char> buffer(262'144);
    for (off_t at = 0;;) {
        // The explicit offset leaves the descriptor's position alone, so every read starts at byte
        // 0. With full reads, 600,000 bytes arrive as 262,144, 262,144 and 75,712. Each piece
        // views the reused buffer and holds only during its call.
        ssize_t n = ::pread(static_cast<int>(m_handle), buffer.data(), buffer.size(), at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::unexpected(errno_text(errno));
        if (n == 0)
            return {};
        piece(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
        at += n;
    }
}

std::expected<void, std::string> start_detached_installer(const InstallerFile& installer,
                                                          const std::vector<std::string>& args) {
    int fd = static_cast<int>(installer.handle());
    if (::fchmod(fd, 0700) != 0)
        return std::unexpected(errno_text(errno));
    std::vector<std::string> argv{installer.path().native()};
    argv.insert(argv.end(), args.begin(), args.end());
    // A session of its own: the installer outlives the island, which closes once it has started.
    using linux_desktop::ChildStream;
    linux_desktop::ProcessStart start{installer.path(),
                                      std::move(argv),
                                      std::nullopt,
                                      linux_desktop::ChildGroup::Session,
                                      {ChildStream::null(), ChildStream::null(), ChildStream::null()}};
    start.program_fd = fd;
    auto pid = linux_desktop::start_process(start);
    // The pid is dropped: success covers the start alone, and nothing here waits for the
    // installer's result.
    if (!pid)
        return std::unexpected(pid.error());
    return {};
}

} // namespace orvi::sys
