/*
 * Wraps the Linux file calls for reading, writing, syncing and renaming, and hands a failed call
 * back as a value carrying the errno text. OpenFile and OutputFile own a descriptor across calls,
 * Fd owns one within a function, and in all three -1 means that nothing is held. The size-limited
 * input functions share open_checked_input, which settles the outcome before a byte is read.
 * OutputFile counts what it writes, so that complete() can compare the count with the real file
 * size. For a replacement that survives a crash, the new contents must be synced before
 * rename_replacing puts them under the final name.
 */
#include "sys/files.h"

#include "sys/input_reading.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <linux/magic.h>
#include <new>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <utility>

namespace orvi::sys {

namespace {

// Closes the descriptor when the scope ends, unless it was closed (and checked) already.
class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    // The source is left at -1, so only one of the two objects closes the descriptor.
    Fd(Fd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    ~Fd() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    // Gives up ownership without closing; open_input_stream calls it once the stdio stream owns
    // the descriptor.
    int release() { return std::exchange(m_fd, -1); }
    // The member is cleared before the close, so the destructor cannot close the same number
    // again. That holds after a failed close too: Linux has usually freed the number by then, and
    // another thread may already have it.
    bool close_checked() {
        int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

// Call it straight after the failing call, since any library call in between may change errno.
std::string errno_text() {
    return std::strerror(errno);
}

} // namespace

OpenFile& OpenFile::operator=(OpenFile&& other) noexcept {
    // Without this test a self-move would close the file and then keep the closed number as its
    // handle.
    if (this != &other) {
        if (m_handle >= 0)
            ::close(static_cast<int>(m_handle));
        m_handle = std::exchange(other.m_handle, -1);
    }
    return *this;
}

OpenFile::~OpenFile() {
    if (m_handle >= 0)
        ::close(static_cast<int>(m_handle));
}

// May return fewer bytes than dest can hold, so a caller that needs more must loop; 0 for a
// non-empty dest means the end of the file. A signal that interrupts the read only leads to
// another try.
std::expected<std::size_t, std::string> OpenFile::read_some(std::span<std::uint8_t> dest) {
    while (true) {
        ssize_t n = ::read(static_cast<int>(m_handle), dest.data(), dest.size());
        if (n >= 0)
            return static_cast<std::size_t>(n);
        if (errno != EINTR)
            return std::unexpected(errno_text());
    }
}

// One write may take only part of the data: if 6 of 10 bytes go out, the next pass offers the last
// 4. After an error the parts already written stay in the file, and their count is not reported.
std::expected<void, std::string> OpenFile::write_all(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(static_cast<int>(m_handle), bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::unexpected(errno_text());
        }
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return {};
}

// pread leaves the descriptor's own position alone, so these reads do not shift where read_some
// continues.
std::expected<std::size_t, std::string> OpenFile::read_some_at(std::uint64_t offset,
                                                               std::span<std::uint8_t> dest) {
    // off_t is signed, so a larger offset would turn negative in the cast below. No file has bytes
    // that far out, hence the same answer as at the end of a file.
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()))
        return 0;
    while (true) {
        ssize_t n = ::pread(static_cast<int>(m_handle), dest.data(), dest.size(), static_cast<off_t>(offset));
        if (n >= 0)
            return static_cast<std::size_t>(n);
        if (errno != EINTR)
            return std::unexpected(errno_text());
    }
}

std::expected<void, std::string> OpenFile::write_all_at(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        // Checked on every pass because offset moves along with the data: if 4 of 10 bytes are
        // taken at offset 100, the next write is 6 bytes at 104.
        if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()))
            return std::unexpected(std::string(std::strerror(EFBIG)));
        ssize_t n = ::pwrite(static_cast<int>(m_handle), bytes.data(), bytes.size(), static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::unexpected(errno_text());
        }
        bytes = bytes.subspan(static_cast<std::size_t>(n));
        offset += static_cast<std::uint64_t>(n);
    }
    return {};
}

std::expected<void, std::string> OpenFile::reserve(std::uint64_t bytes) {
    if (bytes == 0)
        return {};
    if (bytes > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()))
        return std::unexpected(std::string(std::strerror(EFBIG)));
    // In tmpfs the room would be memory zeroed at once, and the writes are no faster for it.
    struct statfs info{};
    // If fstatfs itself fails, the reservation is still tried.
    if (::fstatfs(static_cast<int>(m_handle), &info) == 0 && info.f_type == TMPFS_MAGIC)
        return {};
    // FALLOC_FL_KEEP_SIZE: a download that turns out shorter never leaves a longer file behind.
    while (::fallocate(static_cast<int>(m_handle), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes)) != 0) {
        if (errno == EINTR)
            continue;
        // Only a lack of room, an exceeded quota or too large a size counts as failure. Any other
        // error, such as a file system that cannot preallocate, is reported as success, so success
        // is no promise that the later writes will fit.
        if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)
            return std::unexpected(errno_text());
        return {};
    }
    return {};
}

std::expected<void, std::string> OpenFile::close() {
    // The handle is cleared before the close, so neither the destructor nor a second call closes
    // it again; a second call simply succeeds.
    int fd = static_cast<int>(std::exchange(m_handle, -1));
    if (fd < 0)
        return {};
    if (::close(fd) != 0)
        return std::unexpected(errno_text());
    return {};
}

std::expected<void, std::string> OpenFile::sync_and_close() {
    // Differs from close(), which accepts a missing handle: success here means that the data was
    // flushed, and that cannot be said without a file.
    if (m_handle < 0)
        return std::unexpected(std::string(std::strerror(EBADF)));
    // A full disk or a failing device often shows only here, when the cached pages are written.
    if (::fsync(static_cast<int>(m_handle)) != 0) {
        // The text is taken before close(), which may overwrite errno. The fsync error is the one
        // reported, whatever the close returns.
        std::string error = errno_text();
        (void)close();
        return std::unexpected(error);
    }
    return close();
}

CreateOpenResult create_and_open_new_file(const std::filesystem::path& path) {
    // O_EXCL makes the test and the creation a single step, so of two callers racing for a name
    // only one gets Created. A symbolic link at the path counts as taken, even if it points
    // nowhere.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (errno == EEXIST)
            return {CreateOutcome::Exists, {}, {}};
        return {CreateOutcome::Failed, errno_text(), {}};
    }
    return {CreateOutcome::Created, {}, OpenFile(fd)};
}

std::expected<OpenFile, std::string> open_for_reading(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::unexpected(errno_text());
    return OpenFile(fd);
}

std::expected<OpenFile, std::string> open_for_writing(const std::filesystem::path& path) {
    // With neither O_CREAT nor O_TRUNC the file must already exist and keeps its contents, so
    // writes overwrite it in place from the start. O_NOFOLLOW makes the open fail if the last part
    // of the path is a symbolic link.
    int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return std::unexpected(errno_text());
    return OpenFile(fd);
}

// Leaves an empty file behind that holds the name.
CreateResult create_new_file(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (errno == EEXIST)
            return {CreateOutcome::Exists, {}};
        return {CreateOutcome::Failed, std::strerror(errno)};
    }
    ::close(fd);
    return {CreateOutcome::Created, {}};
}

ReadResult read_whole_file(const std::filesystem::path& path) {
    // Without O_NONBLOCK a FIFO (or a link to one) would hold the open until a writer came; it
    // is refused below as not a regular file. A regular file reads the same either way.
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0) {
        if (errno == ENOENT)
            return {ReadOutcome::Missing, {}, {}};
        return {ReadOutcome::Failed, {}, errno_text()};
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        return {ReadOutcome::Failed, {}, errno_text()};
    if (!S_ISREG(st.st_mode))
        return {ReadOutcome::Failed, {}, std::strerror(EISDIR)};
    std::string bytes;
    // The size is only a hint for the allocation. The loop reads until read() returns 0, so a file
    // that grows meanwhile, or one under /proc that reports size 0, is still read to its end.
    bytes.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[16384];
    while (true) {
        ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return {ReadOutcome::Failed, {}, errno_text()};
        if (n == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return {ReadOutcome::Read, std::move(bytes), {}};
}

namespace {

// Opens without waiting: a FIFO opened for reading would otherwise block until a writer comes.
InputResult open_input(const std::filesystem::path& path, std::uint64_t max_bytes, int& fd_out,
                       std::uint64_t& size_out) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT)
            return {InputOutcome::Missing, {}, {}};
        return {InputOutcome::Failed, {}, errno_text()};
    }
    // Handed out before the checks, so the caller's Fd closes the descriptor on every refusal
    // below. After a failed open the caller's -1 stays as it was.
    fd_out = fd;
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return {InputOutcome::Failed, {}, errno_text()};
    if (!S_ISREG(st.st_mode))
        return {InputOutcome::NotRegular, {}, {}};
    size_out = static_cast<std::uint64_t>(st.st_size);
    // The limit is inclusive: with max_bytes 100, a file of 100 bytes passes and one of 101 is
    // TooLarge.
    if (size_out > max_bytes)
        return {InputOutcome::TooLarge, {}, {}};
    return {InputOutcome::Read, {}, {}};
}

// An input opened and checked: the outcome, the descriptor (closed with it) and the size.
struct CheckedInput {
    InputResult result;
    Fd fd;
    std::uint64_t size = 0;
};

// Look at the outcome before using fd or size: after a failed open fd holds -1, and size stays 0
// until the file is known to be regular.
CheckedInput open_checked_input(const std::filesystem::path& path, std::uint64_t max_bytes) {
    int raw = -1;
    std::uint64_t size = 0;
    InputResult opened = open_input(path, max_bytes, raw, size);
    return {std::move(opened), Fd(raw), size};
}

} // namespace

InputResult read_input_file(const std::filesystem::path& path, std::uint64_t max_bytes) {
    auto [opened, fd, size] = open_checked_input(path, max_bytes);
    if (opened.outcome != InputOutcome::Read)
        return opened;
    // The callback borrows fd, which stays open until this function returns. It gives the count of
    // one read, 0 at the end of the file, or the error text.
    return detail::read_opened_input(
        size, max_bytes, [&](char* dest, std::size_t n) -> std::expected<std::size_t, std::string> {
            while (true) {
                ssize_t got = ::read(fd.get(), dest, n);
                if (got >= 0)
                    return static_cast<std::size_t>(got);
                if (errno != EINTR)
                    return std::unexpected(errno_text());
            }
        });
}

// Reads only the metadata, and the descriptor closes as the temporary dies. A later read opens the
// path afresh and may find a different file there.
InputResult check_input_file(const std::filesystem::path& path, std::uint64_t max_bytes) {
    return open_checked_input(path, max_bytes).result;
}

InputStream open_input_stream(const std::filesystem::path& path, std::uint64_t max_bytes) {
    auto [opened, fd, size] = open_checked_input(path, max_bytes);
    if (opened.outcome != InputOutcome::Read)
        return {opened.outcome, std::move(opened.error), nullptr, 0};
    // O_NONBLOCK, which kept the open from waiting, changes nothing for a regular file's reads.
    StdioFile file(::fdopen(fd.get(), "rb"));
    // On this return fd still owns the descriptor and closes it. Once fdopen has succeeded the
    // stream owns it, and the release below prevents a second close.
    if (!file)
        return {InputOutcome::Failed, errno_text(), nullptr, 0};
    (void)fd.release();
    return {InputOutcome::Read, {}, std::move(file), size};
}

// Asks the kernel, so bytes still waiting in the stream's own write buffer are not counted. The
// stream's position does not change.
std::expected<std::uint64_t, std::string> stream_file_size(std::FILE* file) {
    struct stat st {};
    if (::fstat(::fileno(file), &st) != 0)
        return std::unexpected(errno_text());
    return static_cast<std::uint64_t>(st.st_size);
}

std::expected<OutputFile, std::string> OutputFile::open(const std::filesystem::path& path) {
    // An existing file is emptied right here, before any new byte is written, so a later failure
    // does not bring the old contents back.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        return std::unexpected(errno_text());
    return OutputFile(fd);
}

// The counters and pending bytes travel with the descriptor, because complete() and
// start_writeback() measure them against this very file.
OutputFile::OutputFile(OutputFile&& other) noexcept
    : m_handle(other.m_handle), m_pending(std::move(other.m_pending)), m_written(other.m_written),
      m_written_back(other.m_written_back), m_error(std::move(other.m_error)) {
    other.m_handle = -1;
}

// Only closes, without draining or checking; a caller who must know that the output is whole calls
// complete() first.
OutputFile::~OutputFile() {
    if (m_handle >= 0)
        ::close(static_cast<int>(m_handle));
}

std::expected<void, std::string> OutputFile::write_all(std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(static_cast<int>(m_handle), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            m_error = errno_text();
            return std::unexpected(m_error);
        }
        done += static_cast<std::size_t>(n);
        // Counted part by part, so the total matches what the kernel accepted even if a later
        // write fails.
        m_written += static_cast<std::uint64_t>(n);
    }
    // Large outputs (scans) reach the disk in steps of this size as they are written.
    constexpr std::uint64_t writeback_step = std::uint64_t{4} << 20;
    // Starting from zero, 3 MiB written starts nothing; a write that brings the total to 5 MiB
    // hands over all 5, and the next start comes at 9 MiB or more.
    if (m_written - m_written_back >= writeback_step)
        start_writeback();
    return {};
}

std::string OutputFile::closed_error() {
    return std::strerror(EBADF);
}

std::expected<void, std::string> OutputFile::complete() {
    // Has to come first: pending bytes must be in the file before its size can be compared.
    if (auto drained = drain(); !drained)
        return drained;
    struct stat st {};
    if (::fstat(static_cast<int>(m_handle), &st) != 0)
        return std::unexpected(m_error = errno_text());
    // A difference means the file was changed from elsewhere, for example cut short by another
    // process. This proves the length only; nothing is synced here.
    if (static_cast<std::uint64_t>(st.st_size) != m_written)
        return std::unexpected(m_error = std::strerror(EIO));
    return {};
}

void OutputFile::start_writeback() {
    // Besides sparing a call, this keeps a length of 0 away from sync_file_range, which would take
    // it as everything up to the end of the file.
    if (m_written <= m_written_back)
        return;
    // Only a start: the pages go to the disk while the writer makes its next block, and the
    // fsync at the end still waits for every one of them and for the file's metadata.
    (void)::sync_file_range(static_cast<int>(m_handle), static_cast<off_t>(m_written_back),
                            static_cast<off_t>(m_written - m_written_back), SYNC_FILE_RANGE_WRITE);
    // Moves on even if the call failed, since it is only a head start.
    m_written_back = m_written;
}

std::expected<std::uint64_t, std::string> sync_written_file(const std::filesystem::path& path) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0)
        return std::unexpected(errno_text());
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        return std::unexpected(errno_text());
    if (!S_ISREG(st.st_mode))
        return std::unexpected(std::string(std::strerror(EISDIR)));
    // fsync works on the file, not on this descriptor's own writes, so a read-only descriptor also
    // flushes pages written earlier through another one.
    if (::fsync(fd.get()) != 0)
        return std::unexpected(errno_text());
    if (!fd.close_checked())
        return std::unexpected(errno_text());
    return static_cast<std::uint64_t>(st.st_size);
}

// The old contents go at the open, so an error can leave an empty or partial file. The folder
// entry is not flushed here; rename_replacing does that for the new name.
std::expected<void, std::string> write_file_synced(const std::filesystem::path& path,
                                                   std::string_view bytes) {
    Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (fd.get() < 0)
        return std::unexpected(errno_text());
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::unexpected(errno_text());
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd.get()) != 0)
        return std::unexpected(errno_text());
    if (!fd.close_checked())
        return std::unexpected(errno_text());
    return {};
}

std::expected<void, std::string> rename_replacing(const std::filesystem::path& from,
                                                  const std::filesystem::path& to) {
    // Readers of the target name see either the old file or the new one, never a mixture. Both
    // paths must be on the same file system.
    if (::rename(from.c_str(), to.c_str()) != 0)
        return std::unexpected(errno_text());
    // The new name is only on the disk once the folder itself is flushed.
    std::filesystem::path folder = to.parent_path();
    // A bare name such as "report.txt" has an empty parent path, which open() would reject; its
    // folder is the current one.
    if (folder.empty())
        folder = ".";
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // An error from here on comes after the rename, so it does not mean that the old file is still
    // in place.
    if (dir.get() < 0 || ::fsync(dir.get()) != 0)
        return std::unexpected(errno_text());
    return {};
}

CreateResult rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return {CreateOutcome::Created, {}};
    if (errno == EEXIST)
        return {CreateOutcome::Exists, {}};
    // Only these two codes, for an unsupported flag or system call, lead on to the hard link;
    // other errors are final.
    if (errno != EINVAL && errno != ENOSYS)
        return {CreateOutcome::Failed, errno_text()};
    // File systems without RENAME_NOREPLACE: a hard link fails on a taken name just as atomically.
    if (::link(from.c_str(), to.c_str()) != 0) {
        if (errno == EEXIST)
            return {CreateOutcome::Exists, {}};
        return {CreateOutcome::Failed, errno_text()};
    }
    // Between the link and this call the file has both names. If the unlink fails the result is
    // Failed although the new name already exists.
    if (::unlink(from.c_str()) != 0)
        return {CreateOutcome::Failed, errno_text()};
    return {CreateOutcome::Created, {}};
}

} // namespace orvi::sys
