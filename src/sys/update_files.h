#pragma once
// Where the self-update keeps a downloaded installer, how it writes it, and how it starts it.
//
// Windows keeps it in %TEMP%\OrviUpdate as "Orvi-Setup-{version}.exe" and starts it with
// DETACHED_PROCESS. Linux keeps it in a private folder of the user ($XDG_CACHE_HOME, else
// ~/.cache, then "OrviUpdate", mode 0700), never in the shared /tmp where another user could plant
// or swap a file between the hash check and the start; the installer is "Orvi-Setup-{version}.run",
// made executable and started in a session of its own.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace orvi::sys {

// The folder "OrviUpdate" in the user's temporary folder, created with its parents. The error is
// the system's message, or the refusal of a folder that another user owns or that is a link.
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

// Starts the installer detached with `args`, not waited for; the error is the system's message.
std::expected<void, std::string> start_detached_installer(const std::filesystem::path& installer,
                                                          const std::vector<std::string>& args);

} // namespace orvi::sys
