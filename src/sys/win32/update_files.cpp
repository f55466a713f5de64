#include "sys/update_files.h"

#include "sys/win32/process_start.h"
#include "sys/win32/wide.h"

#include <windows.h>

#include <vector>

namespace orvi::sys {

namespace fs = std::filesystem;

namespace {

HANDLE handle_of(std::intptr_t value) {
    return reinterpret_cast<HANDLE>(value);
}

} // namespace

std::expected<fs::path, std::string> update_download_dir() {
    wchar_t temp[MAX_PATH + 1];
    DWORD n = GetTempPathW(MAX_PATH + 1, temp);
    // On success n excludes the terminator; a larger value than MAX_PATH is the size that would
    // have been needed.
    if (n == 0 || n > MAX_PATH)
        return std::unexpected(win32::system_message(GetLastError()));
    fs::path dir = fs::path(std::wstring(temp, n)) / L"OrviUpdate";
    std::error_code ec;
    fs::create_directories(dir, ec); // a failure surfaces when the part file is created
    return dir;
}

std::string installer_file_name(std::string_view version) {
    return "Orvi-Setup-" + std::string(version) + ".exe";
}

// CREATE_ALWAYS empties an existing file, and share mode 0 keeps others from opening it while the
// handle is held.
std::expected<PartFile, std::string> PartFile::create(const fs::path& path) {
    // The reparse point itself, never what it points at.
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return std::unexpected(win32::system_message(GetLastError()));
    PartFile file;
    file.m_handle = reinterpret_cast<std::intptr_t>(h);
    return file;
}

PartFile::PartFile(PartFile&& other) noexcept : m_handle(other.m_handle) {
    // Without this both destructors would close the same handle.
    other.m_handle = -1;
}

PartFile::~PartFile() {
    if (m_handle != -1)
        CloseHandle(handle_of(m_handle));
}

// WriteFile counts in a DWORD, so pieces are at most 1 GiB: 2.5 GiB takes at least three calls.
// Only the bytes reported as written are dropped, and a write of none ends the loop instead of
// repeating forever.
std::expected<void, std::string> PartFile::write(std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!WriteFile(handle_of(m_handle), bytes.data(), chunk, &written, nullptr) || written == 0)
            return std::unexpected(win32::system_message(GetLastError()));
        bytes.remove_prefix(written);
    }
    return {};
}

std::expected<void, std::string> PartFile::close() {
    HANDLE h = handle_of(m_handle);
    // Given up first, so the destructor does not close it again whatever fails below.
    m_handle = -1;
    bool flushed = FlushFileBuffers(h);
    // Saved now because CloseHandle may overwrite it; a flush error takes precedence over a close
    // error.
    DWORD err = GetLastError();
    bool closed = CloseHandle(h);
    if (!flushed)
        return std::unexpected(win32::system_message(err));
    if (!closed)
        return std::unexpected(win32::system_message(GetLastError()));
    return {};
}

std::expected<InstallerFile, std::string> InstallerFile::open(const fs::path& path) {
    // The reparse point itself, never what it points at; while it is held nobody may write,
    // rename or delete it, so the file that starts is the one that was hashed.
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return std::unexpected(win32::system_message(GetLastError()));
    InstallerFile file;
    file.m_handle = reinterpret_cast<std::intptr_t>(h);
    file.m_path = path;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h, &info))
        return std::unexpected(win32::system_message(GetLastError()));
    if (GetFileType(h) != FILE_TYPE_DISK ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
        return std::unexpected("Không phải một tệp thường: " + win32::to_utf8(path.native()));
    return file;
}

InstallerFile::InstallerFile(InstallerFile&& other) noexcept
    : m_path(std::move(other.m_path)), m_handle(other.m_handle) {
    other.m_handle = -1;
}

InstallerFile::~InstallerFile() {
    if (m_handle != -1)
        CloseHandle(handle_of(m_handle));
}

std::expected<void, std::string>
InstallerFile::read(const std::function<void(std::string_view)>& piece) const {
    std::vector<char> buffer(262'144);
    for (std::uint64_t at = 0;;) {
        OVERLAPPED where{};
        where.Offset = static_cast<DWORD>(at);
        where.OffsetHigh = static_cast<DWORD>(at >> 32);
        DWORD n = 0;
        if (!ReadFile(handle_of(m_handle), buffer.data(), static_cast<DWORD>(buffer.size()), &n, &where)) {
            DWORD err = GetLastError();
            if (err == ERROR_HANDLE_EOF)
                return {};
            return std::unexpected(win32::system_message(err));
        }
        if (n == 0)
            return {};
        piece(std::string_view(buffer.data(), n));
        at += n;
    }
}

std::expected<void, std::string> start_detached_installer(const InstallerFile& installer,
                                                          const std::vector<std::string>& args) {
    std::wstring line;
    win32::append_argument(line, installer.path().wstring());
    for (const std::string& arg : args)
        win32::append_argument(line, win32::to_wide(arg));
    // Started while our handle still holds the file against any change.
    auto process =
        win32::start_process({installer.path().wstring(), std::move(line), DETACHED_PROCESS, {}, {}});
    if (!process)
        return std::unexpected(process.error());
    return {};
}

} // namespace orvi::sys
