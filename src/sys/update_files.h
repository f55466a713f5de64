#pragma once
// Where the self-update keeps a downloaded installer, how it writes it, and how it starts it.
//
// Windows keeps it in %TEMP%\OrviUpdate as "Orvi-Setup-{version}.exe" and starts it with
// DETACHED_PROCESS. Linux keeps it in a private folder of the user ($XDG_CACHE_HOME, else
// ~/.cache, then "OrviUpdate", mode 0700), never in the shared /tmp where another user could plant
// or swap a file between the hash check and the start; the installer is "Orvi-Setup-{version}.run",
// made executable and started in a session of its own.
//
// An installer is opened once, as a regular file and never through a link, and what runs is that
// open file: the bytes that were hashed are the bytes that start, whatever the name points at later.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace orvi::sys {

// The folder "OrviUpdate" in the user's temporary folder, created with its parents. The error is
// the system's message, or the refusal of a folder that another user owns, that others may write
// to, or (for "OrviUpdate" itself) that is a link.
std::expected<std::filesystem::path, std::string> update_download_dir();

// "Orvi-Setup-{version}" with this platform's installer extension.
std::string installer_file_name(std::string_view version);

// A part file being written: created or truncated, never through a link.
class PartFile {
public:
    static std::expected<PartFile, std::string> create(const std::filesystem::path& path);
    PartFile(PartFile&& other) noexcept;
    PartFile& operator=(PartFile&&) = delete;
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;
    ~PartFile();

    std::expected<void, std::string> write(std::string_view bytes);
    // Flushes to the disk and closes.
    std::expected<void, std::string> close();

private:
    PartFile() = default;
    std::intptr_t m_handle = -1;
};

// An installer on the disk, held open for reading from the hash check until it is started. Opening
// never follows a link and never waits (a FIFO or a device is refused, not read).
class InstallerFile {
public:
    // The error is the system's message, or the refusal of what is not a regular file.
    static std::expected<InstallerFile, std::string> open(const std::filesystem::path& path);
    InstallerFile(InstallerFile&& other) noexcept;
    InstallerFile& operator=(InstallerFile&&) = delete;
    InstallerFile(const InstallerFile&) = delete;
    InstallerFile& operator=(const InstallerFile&) = delete;
    ~InstallerFile();

    // The whole content from its start, in pieces of up to 256 KiB.
    std::expected<void, std::string> read(const std::function<void(std::string_view)>& piece) const;
    const std::filesystem::path& path() const { return m_path; }
    std::intptr_t handle() const { return m_handle; }

private:
    InstallerFile() = default;
    std::filesystem::path m_path;
    std::intptr_t m_handle = -1;
};

// Starts the open installer detached with `args`, not waited for; the error is the system's message.
std::expected<void, std::string> start_detached_installer(const InstallerFile& installer,
                                                          const std::vector<std::string>& args);

} // namespace orvi::sys
