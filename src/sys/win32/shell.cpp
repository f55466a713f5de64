/*
 * Hands work to the Windows shell: opens a target with its registered program, shows a path
 * selected in Explorer, and names the folder for received files.
 */
#include "sys/shell.h"

#include "sys/win32/wide.h"

#include <shellapi.h>

namespace orvi::sys {

void shell_open(const std::string& target) {
    std::wstring file = win32::to_wide(target);
    ShellExecuteW(nullptr, L"open", file.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void reveal(const std::filesystem::path& path) {
    // Explorer takes "/select," and the quoted path as one argument; a Windows path holds no quote.
    std::wstring command = L"explorer.exe /select,\"" + path.native() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                       &process)) {
        // Nothing waits for Explorer, so both handles are closed at once; Explorer runs on.
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
}

std::filesystem::path received_files_dir() {
    // Without USERPROFILE the folder is relative to the current directory. The path is only built,
    // not created.
    auto profile = win32::env_wide(L"USERPROFILE", false);
    std::filesystem::path base = profile ? std::filesystem::path(*profile) : std::filesystem::path(".");
    return base / "Downloads" / "Orvi";
}

} // namespace orvi::sys
