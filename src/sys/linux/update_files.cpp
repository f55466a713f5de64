#include "sys/update_files.h"

#include "sys/linux/xdg_dirs.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

extern char** environ;

namespace orvi::sys {

namespace fs = std::filesystem;

namespace {

std::string errno_text(int err) {
    return std::strerror(err);
}

// The folder exists as a real folder of ours, private to us.
std::expected<void, std::string> private_folder(const fs::path& dir, bool create) {
    if (create && ::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return std::unexpected(errno_text(errno));
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0)
        return std::unexpected(errno_text(errno));
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return std::unexpected("Thư mục cập nhật không thuộc về người dùng này: " + dir.string());
    if ((st.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0)
        return std::unexpected(errno_text(errno));
    return {};
}

} // namespace

std::expected<fs::path, std::string> update_download_dir() {
    auto home = linux_desktop::home_dir();
    if (!home && !std::getenv("XDG_CACHE_HOME"))
        return std::unexpected(std::string("Không tìm thấy thư mục của người dùng (HOME)"));
    fs::path cache = linux_desktop::base_dir("XDG_CACHE_HOME", ".cache", home.value_or("/nonexistent"));
    std::error_code ec;
    fs::create_directories(cache, ec);
    if (ec)
        return std::unexpected(ec.message());
    if (auto own = private_folder(cache, false); !own)
        return std::unexpected(own.error());
    fs::path dir = cache / "OrviUpdate";
    if (auto own = private_folder(dir, true); !own)
        return std::unexpected(own.error());
    return dir;
}

std::string installer_file_name(std::string_view version) {
    return "Orvi-Setup-" + std::string(version) + ".run";
}

std::expected<PartFile, std::string> PartFile::create(const fs::path& path) {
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
    m_handle = -1;
    bool synced = ::fsync(fd) == 0;
    int err = errno;
    bool closed = ::close(fd) == 0;
    if (!synced)
        return std::unexpected(errno_text(err));
    if (!closed)
        return std::unexpected(errno_text(errno));
    return {};
}

std::expected<void, std::string> start_detached_installer(const fs::path& installer,
                                                          const std::vector<std::string>& args) {
    if (::chmod(installer.c_str(), 0700) != 0)
        return std::unexpected(errno_text(errno));
    posix_spawnattr_t attr;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_init(&actions);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    // A session of its own: the installer outlives the island, which closes once it has started.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    std::vector<std::string> strings{installer.native()};
    strings.insert(strings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& s : strings)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    int err = posix_spawn(&pid, installer.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (err != 0)
        return std::unexpected(errno_text(err));
    return {};
}

} // namespace orvi::sys
