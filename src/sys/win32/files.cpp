/*
 * Creates, reads, writes and renames files through Win32 calls, reporting their failures as
 * outcomes or error text. Opened files are held in a win32::Handle, so early returns close them
 * too. Writing ends with a flush and both renames write through, so success is reported only after
 * the disk has been asked to take the change.
 */
#include "sys/files.h"

#include "sys/win32/file_handle.h"
#include "sys/win32/wide.h"

namespace orvi::sys {

namespace {

// Call this directly after the failing call, since a later Win32 call may overwrite the thread's
// last error.
std::string last_error_text() {
    return win32::error_text(GetLastError());
}

// Windows has two codes for a taken name: creating with CREATE_NEW gives the first, a move gives
// the second.
bool is_exists_error(DWORD code) {
    return code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS;
}

} // namespace

CreateResult create_new_file(const std::filesystem::path& path) {
    // CREATE_NEW checks and creates in one step, so of two racing callers only one gets Created.
    win32::Handle file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        DWORD code = GetLastError();
        if (is_exists_error(code))
            return {CreateOutcome::Exists, {}};
        return {CreateOutcome::Failed, win32::error_text(code)};
    }
    return {CreateOutcome::Created, {}};
}

ReadResult read_whole_file(const std::filesystem::path& path) {
    // Full sharing lets other programs write, rename or delete the file while it is being read.
    win32::Handle file(CreateFileW(path.c_str(), GENERIC_READ,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)
            return {ReadOutcome::Missing, {}, {}};
        return {ReadOutcome::Failed, {}, win32::error_text(code)};
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file.get(), &info))
        return {ReadOutcome::Failed, {}, last_error_text()};
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return {ReadOutcome::Failed, {}, win32::error_text(ERROR_DIRECTORY)};
    std::string bytes;
    char buffer[16384];
    while (true) {
        DWORD n = 0;
        // Reads until zero bytes come back instead of relying on a size taken beforehand: 40000
        // bytes arrive as 16384, 16384, 7232 and then 0.
        if (!ReadFile(file.get(), buffer, sizeof buffer, &n, nullptr))
            return {ReadOutcome::Failed, {}, last_error_text()};
        if (n == 0)
            break;
        bytes.append(buffer, n);
    }
    return {ReadOutcome::Read, std::move(bytes), {}};
}

std::expected<void, std::string> write_file_synced(const std::filesystem::path& path,
                                                   std::string_view bytes) {
    // CREATE_ALWAYS empties an existing file at once, so a failure further down leaves it
    // incomplete.
    win32::Handle file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return std::unexpected(last_error_text());
    std::size_t done = 0;
    while (done < bytes.size()) {
        // WriteFile counts in a DWORD, so large data goes in pieces of at most 1 GiB: 2.5 GiB
        // takes requests of 1, 1 and 0.5.
        DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        DWORD n = 0;
        if (!WriteFile(file.get(), bytes.data() + done, chunk, &n, nullptr))
            return std::unexpected(last_error_text());
        done += n;
    }
    if (!FlushFileBuffers(file.get()))
        return std::unexpected(last_error_text());
    return {};
}

std::expected<void, std::string> rename_replacing(const std::filesystem::path& from,
                                                  const std::filesystem::path& to) {
    // MOVEFILE_WRITE_THROUGH returns only once the rename is on the disk.
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return std::unexpected(last_error_text());
    return {};
}

CreateResult rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
    // Without MOVEFILE_REPLACE_EXISTING the move fails on a taken name, in one step.
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH))
        return {CreateOutcome::Created, {}};
    DWORD code = GetLastError();
    if (is_exists_error(code))
        return {CreateOutcome::Exists, {}};
    return {CreateOutcome::Failed, win32::error_text(code)};
}

} // namespace orvi::sys
