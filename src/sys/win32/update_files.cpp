#include "sys/update_files.h"

#include <windows.h>

namespace orvi::sys {

namespace fs = std::filesystem;

namespace {

std::string narrow(std::wstring_view wide) {
    if (wide.empty())
        return {};
    int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr,
                                nullptr);
    std::string text(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), n, nullptr,
                        nullptr);
    return text;
}

std::wstring widen(std::string_view text) {
    if (text.empty())
        return {};
    int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
    return wide;
}

std::string system_message(DWORD code) {
    wchar_t* buffer = nullptr;
    DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                 FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = n && buffer ? std::wstring(buffer, n) : L"error " + std::to_wstring(code);
    if (buffer)
        LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
        text.pop_back();
    return narrow(text);
}

HANDLE handle_of(std::intptr_t value) {
    return reinterpret_cast<HANDLE>(value);
}

// One argument quoted the way the C runtime splits a command line.
void append_argument(std::wstring& line, const std::wstring& arg) {
    if (!line.empty())
        line += L' ';
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += arg;
        return;
    }
    line += L'"';
    std::size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

} // namespace

std::expected<fs::path, std::string> update_download_dir() {
    wchar_t temp[MAX_PATH + 1];
    DWORD n = GetTempPathW(MAX_PATH + 1, temp);
    if (n == 0 || n > MAX_PATH)
        return std::unexpected(system_message(GetLastError()));
    fs::path dir = fs::path(std::wstring(temp, n)) / L"OrviUpdate";
    std::error_code ec;
    fs::create_directories(dir, ec); // a failure surfaces when the part file is created
    return dir;
}

std::string installer_file_name(std::string_view version) {
    return "Orvi-Setup-" + std::string(version) + ".exe";
}

std::expected<PartFile, std::string> PartFile::create(const fs::path& path) {
    // The reparse point itself, never what it points at.
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return std::unexpected(system_message(GetLastError()));
    PartFile file;
    file.m_handle = reinterpret_cast<std::intptr_t>(h);
    return file;
}

PartFile::PartFile(PartFile&& other) noexcept : m_handle(other.m_handle) {
    other.m_handle = -1;
}

PartFile::~PartFile() {
    if (m_handle != -1)
        CloseHandle(handle_of(m_handle));
}

std::expected<void, std::string> PartFile::write(std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!WriteFile(handle_of(m_handle), bytes.data(), chunk, &written, nullptr) || written == 0)
            return std::unexpected(system_message(GetLastError()));
        bytes.remove_prefix(written);
    }
    return {};
}

std::expected<void, std::string> PartFile::close() {
    HANDLE h = handle_of(m_handle);
    m_handle = -1;
    bool flushed = FlushFileBuffers(h);
    DWORD err = GetLastError();
    bool closed = CloseHandle(h);
    if (!flushed)
        return std::unexpected(system_message(err));
    if (!closed)
        return std::unexpected(system_message(GetLastError()));
    return {};
}

std::expected<void, std::string> start_detached_installer(const fs::path& installer,
                                                          const std::vector<std::string>& args) {
    std::wstring line;
    append_argument(line, installer.wstring());
    for (const std::string& arg : args)
        append_argument(line, widen(arg));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(installer.c_str(), line.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr,
                        nullptr, &startup, &info))
        return std::unexpected(system_message(GetLastError()));
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return {};
}

} // namespace orvi::sys
