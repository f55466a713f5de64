// Files read and written through their own handle: open files, checked inputs and checked outputs.

#include "sys/files.h"

#include "sys/input_reading.h"

#include "sys/win32/file_handle.h"
#include "sys/win32/wide.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <limits>
#include <new>
#include <utility>

namespace orvi::sys {

namespace {

HANDLE as_handle(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

std::intptr_t as_value(HANDLE handle) {
    // INVALID_HANDLE_VALUE becomes -1, the value the classes below store for "no handle"; they
    // close a handle only when the stored number is 0 or more.
    return handle == INVALID_HANDLE_VALUE ? -1 : reinterpret_cast<std::intptr_t>(handle);
}

std::string last_error_text() {
    return win32::error_text(GetLastError());
}

// Windows tells apart a missing last name and a missing folder on the way to it; open_input
// reports both as Missing.
bool is_missing_error(DWORD code) {
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
}

// WriteFile takes at most a DWORD per call; large spans go in blocks of 1 GiB.
constexpr std::size_t write_block = std::size_t{1} << 30;

// Loops until the whole span is written, since one WriteFile may take less than it was given. An
// empty span makes no call and succeeds. The counter may be null; it grows after each successful
// block, so after a failure it still holds what earlier blocks wrote.
std::expected<void, std::string> write_handle(HANDLE handle, const void* data, std::size_t size,
                                              std::uint64_t* written) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::size_t done = 0;
    while (done < size) {
        // The minimum is taken before the cast, so the value fits a DWORD: 2.5 GiB goes out as 1
        // GiB, 1 GiB and 0.5 GiB.
        DWORD chunk = static_cast<DWORD>(std::min(size - done, write_block));
        DWORD n = 0;
        if (!WriteFile(handle, bytes + done, chunk, &n, nullptr))
            return std::unexpected(last_error_text());
        done += n;
        if (written)
            *written += n;
    }
    return {};
}

// The file's size, or the reason it is refused: only a file on the disk (not a pipe, a console or
// a device) whose attributes say it is no folder counts as a regular file.
InputResult inspect_input(HANDLE file, std::uint64_t max_bytes, std::uint64_t& size_out) {
    // The type is asked first, so that a pipe or console comes back as NotRegular and not as a
    // failure of the query below.
    if (GetFileType(file) != FILE_TYPE_DISK)
        return {InputOutcome::NotRegular, {}, {}};
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file, &info))
        return {InputOutcome::Failed, {}, last_error_text()};
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return {InputOutcome::NotRegular, {}, {}};
    // The high half is widened before the shift, which would otherwise lose it: high 1 and low 5
    // give 4294967301. A file of exactly max_bytes still passes, and size_out is set even when the
    // answer is TooLarge.
    size_out = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    if (size_out > max_bytes)
        return {InputOutcome::TooLarge, {}, {}};
    return {InputOutcome::Read, {}, {}};
}

// Opens for reading without waiting: CreateFileW returns at once for a pipe or a device too (they
// are refused by their type afterwards), and a folder opens only with backup semantics, so that
// it too is refused as not a regular file rather than with an access error.
InputResult open_input(const std::filesystem::path& path, std::uint64_t max_bytes, win32::Handle& file,
                       std::uint64_t& size_out) {
    // Sharing read, write and delete lets this open succeed while another program is writing,
    // renaming or deleting the file.
    file = win32::Handle(
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file) {
        DWORD code = GetLastError();
        if (is_missing_error(code))
            return {InputOutcome::Missing, {}, {}};
        return {InputOutcome::Failed, {}, win32::error_text(code)};
    }
    // The checks ask the open handle, not the path, so they describe the very file that will be
    // read even if the path is replaced meanwhile.
    return inspect_input(file.get(), max_bytes, size_out);
}

} // namespace

OpenFile& OpenFile::operator=(OpenFile&& other) noexcept {
    // Without this test a self-move would close the handle and then keep its dead number.
    // Otherwise our own handle is closed first, or it would leak, and the source is left at -1 so
    // that one object owns the handle.
    if (this != &other) {
        if (m_handle >= 0)
            CloseHandle(as_handle(m_handle));
        m_handle = std::exchange(other.m_handle, -1);
    }
    return *this;
}

OpenFile::~OpenFile() {
    // Moved-from and closed objects hold -1 and are skipped. A failing CloseHandle goes unreported
    // here; close() is the way to learn of it.
    if (m_handle >= 0)
        CloseHandle(as_handle(m_handle));
}

// Makes one ReadFile call of at most 1 GiB, so it may return less than dest holds and callers
// repeat it until it gives 0, the end of the input. An empty dest asks for 0 bytes, so a 0 then
// says nothing about the end.
std::expected<std::size_t, std::string> OpenFile::read_some(std::span<std::uint8_t> dest) {
    DWORD chunk = static_cast<DWORD>(std::min(dest.size(), write_block));
    DWORD n = 0;
    if (!ReadFile(as_handle(m_handle), dest.data(), chunk, &n, nullptr)) {
        // The write end of a pipe that was closed is the end of the input.
        if (GetLastError() == ERROR_BROKEN_PIPE)
            return 0;
        return std::unexpected(last_error_text());
    }
    return n;
}

std::expected<void, std::string> OpenFile::write_all(std::span<const std::uint8_t> bytes) {
    return write_handle(as_handle(m_handle), bytes.data(), bytes.size(), nullptr);
}

namespace {

OVERLAPPED at_offset(std::uint64_t offset) {
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(offset);
    where.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return where;
}

} // namespace

// On a handle opened for synchronous use, ReadFile and WriteFile with an OVERLAPPED start at its
// offset and still return once done.
std::expected<std::size_t, std::string> OpenFile::read_some_at(std::uint64_t offset,
                                                               std::span<std::uint8_t> dest) {
    DWORD chunk = static_cast<DWORD>(std::min(dest.size(), write_block));
    DWORD n = 0;
    OVERLAPPED where = at_offset(offset);
    if (!ReadFile(as_handle(m_handle), dest.data(), chunk, &n, &where)) {
        if (GetLastError() == ERROR_HANDLE_EOF)
            return 0;
        return std::unexpected(last_error_text());
    }
    return n;
}

std::expected<void, std::string> OpenFile::write_all_at(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        DWORD chunk = static_cast<DWORD>(std::min(bytes.size() - done, write_block));
        DWORD n = 0;
        OVERLAPPED where = at_offset(offset + done);
        if (!WriteFile(as_handle(m_handle), bytes.data() + done, chunk, &n, &where))
            return std::unexpected(last_error_text());
        done += n;
    }
    return {};
}

// A best-effort hint: only a lack of room or a size the file system can't hold is an error. Other
// failures, such as a file system without this call, count as success because the writes may still
// work.
std::expected<void, std::string> OpenFile::reserve(std::uint64_t bytes) {
    if (bytes == 0)
        return {};
    // The allocation size sets room aside without moving the end of the file.
    FILE_ALLOCATION_INFO info{};
    // AllocationSize is signed, so a larger request is capped at the 64-bit signed maximum and
    // can't turn negative.
    info.AllocationSize.QuadPart =
        static_cast<LONGLONG>(std::min<std::uint64_t>(bytes, std::numeric_limits<std::int64_t>::max()));
    if (SetFileInformationByHandle(as_handle(m_handle), FileAllocationInfo, &info, sizeof info))
        return {};
    DWORD code = GetLastError();
    if (code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL || code == ERROR_FILE_TOO_LARGE)
        return std::unexpected(win32::error_text(code));
    return {};
}

std::expected<void, std::string> OpenFile::close() {
    // The member is cleared before the handle is closed, so the destructor can't close it a second
    // time even when CloseHandle fails. Calling close() again finds -1 and succeeds.
    std::intptr_t handle = std::exchange(m_handle, -1);
    if (handle < 0)
        return {};
    if (!CloseHandle(as_handle(handle)))
        return std::unexpected(last_error_text());
    return {};
}

std::expected<void, std::string> OpenFile::sync_and_close() {
    if (m_handle < 0)
        return std::unexpected(win32::error_text(ERROR_INVALID_HANDLE));
    // A full disk or a failing device often shows only here, when the cached data is written.
    if (!FlushFileBuffers(as_handle(m_handle))) {
        std::string error = last_error_text();
        (void)close();
        return std::unexpected(error);
    }
    return close();
}

CreateOpenResult create_and_open_new_file(const std::filesystem::path& path) {
    // CREATE_NEW tests for the file and creates it in one step, so of two callers racing for a
    // name just one gets Created. The share mode 0 keeps other opens out until the handle is
    // closed.
    HANDLE file =
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DWORD code = GetLastError();
        if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS)
            return {CreateOutcome::Exists, {}, {}};
        return {CreateOutcome::Failed, win32::error_text(code), {}};
    }
    return {CreateOutcome::Created, {}, OpenFile(as_value(file))};
}

std::expected<OpenFile, std::string> open_for_reading(const std::filesystem::path& path) {
    // Without backup semantics a folder fails to open here and comes back as an error text, unlike
    // in open_input.
    HANDLE file =
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::unexpected(last_error_text());
    return OpenFile(as_value(file));
}

std::expected<OpenFile, std::string> open_for_writing(const std::filesystem::path& path) {
    // OPEN_EXISTING neither creates nor truncates: writing starts at offset 0 and old bytes past
    // the last write stay. Others may read meanwhile, but not open the file for writing.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::unexpected(last_error_text());
    return OpenFile(as_value(file));
}

InputResult read_input_file(const std::filesystem::path& path, std::uint64_t max_bytes) {
    win32::Handle file;
    std::uint64_t size = 0;
    InputResult opened = open_input(path, max_bytes, file, size);
    if (opened.outcome != InputOutcome::Read)
        return opened;
    // The lambda borrows the local handle and is called only while this function runs. Each call
    // reads at most 1 GiB and returns 0 at the end of the file.
    return detail::read_opened_input(
        size, max_bytes, [&](char* dest, std::size_t n) -> std::expected<std::size_t, std::string> {
            DWORD got = 0;
            if (!ReadFile(file.get(), dest, static_cast<DWORD>(std::min(n, write_block)), &got, nullptr))
                return std::unexpected(last_error_text());
            return got;
        });
}

// Runs the same open and checks as read_input_file but reads nothing, so Read here means "would be
// accepted" and carries no contents.
InputResult check_input_file(const std::filesystem::path& path, std::uint64_t max_bytes) {
    win32::Handle file;
    std::uint64_t size = 0;
    return open_input(path, max_bytes, file, size);
}

InputStream open_input_stream(const std::filesystem::path& path, std::uint64_t max_bytes) {
    win32::Handle file;
    std::uint64_t size = 0;
    InputResult opened = open_input(path, max_bytes, file, size);
    if (opened.outcome != InputOutcome::Read)
        return {opened.outcome, std::move(opened.error), nullptr, 0};
    // The C runtime takes over the checked handle itself; nothing opens the name again.
    int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(file.get()), _O_RDONLY | _O_BINARY);
    if (fd < 0)
        return {InputOutcome::Failed, std::strerror(errno), nullptr, 0};
    (void)file.release();
    StdioFile stream(_fdopen(fd, "rb"));
    if (!stream) {
        std::string error = std::strerror(errno);
        _close(fd);
        return {InputOutcome::Failed, std::move(error), nullptr, 0};
    }
    return {InputOutcome::Read, {}, std::move(stream), size};
}

std::expected<std::uint64_t, std::string> stream_file_size(std::FILE* file) {
    LARGE_INTEGER size{};
    auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    if (handle == INVALID_HANDLE_VALUE || !GetFileSizeEx(handle, &size))
        return std::unexpected(last_error_text());
    return static_cast<std::uint64_t>(size.QuadPart);
}

std::expected<OutputFile, std::string> OutputFile::open(const std::filesystem::path& path) {
    // CREATE_ALWAYS empties an existing file, which finish() relies on when it compares the file's
    // size with the bytes written.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::unexpected(last_error_text());
    return OutputFile(as_value(file));
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : m_handle(other.m_handle), m_pending(std::move(other.m_pending)), m_written(other.m_written),
      m_written_back(other.m_written_back), m_error(std::move(other.m_error)) {
    other.m_handle = -1;
}

// Closes without draining or checking; only finish() tells the caller that the data arrived.
OutputFile::~OutputFile() {
    if (m_handle >= 0)
        CloseHandle(as_handle(m_handle));
}

std::expected<void, std::string> OutputFile::write_all(std::string_view bytes) {
    // m_written also counts the blocks written before a failure. The error is kept as well, so
    // finish() reports it even if the caller ignored it here.
    auto written = write_handle(as_handle(m_handle), bytes.data(), bytes.size(), &m_written);
    if (!written)
        m_error = written.error();
    return written;
}

std::string OutputFile::closed_error() {
    return win32::error_text(ERROR_INVALID_HANDLE);
}

std::expected<void, std::string> OutputFile::complete() {
    if (auto drained = drain(); !drained)
        return drained;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(as_handle(m_handle), &size))
        return std::unexpected(m_error = last_error_text());
    if (static_cast<std::uint64_t>(size.QuadPart) != m_written)
        return std::unexpected(m_error = win32::error_text(ERROR_WRITE_FAULT));
    return {};
}

// Windows has no call that starts the writing of a range without waiting for it: the cache
// manager writes behind by itself, and FlushFileBuffers at the end waits for the rest.
void OutputFile::start_writeback() {
    m_written_back = m_written;
}

std::expected<std::uint64_t, std::string> sync_written_file(const std::filesystem::path& path) {
    // FlushFileBuffers needs a handle open for writing; the file is neither created nor truncated.
    win32::Handle file(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return std::unexpected(last_error_text());
    if (GetFileType(file.get()) != FILE_TYPE_DISK)
        return std::unexpected(win32::error_text(ERROR_DIRECTORY));
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size))
        return std::unexpected(last_error_text());
    if (!FlushFileBuffers(file.get()))
        return std::unexpected(last_error_text());
    return static_cast<std::uint64_t>(size.QuadPart);
}

} // namespace orvi::sys
