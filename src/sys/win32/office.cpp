#include "sys/office.h"

#include "resources/office_scripts.h"

#include <windows.h>

#include <cctype>
#include <cwctype>

namespace orvi::sys {

namespace fs = std::filesystem;

namespace {

std::wstring widen(std::string_view text) {
    if (text.empty())
        return {};
    int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
    return wide;
}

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

std::string system_message(DWORD code) {
    wchar_t* buffer = nullptr;
    DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                 FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text =
        n && buffer ? std::wstring(buffer, n) : std::wstring(L"error ") + std::to_wstring(code);
    if (buffer)
        LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
        text.pop_back();
    return narrow(text);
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
        if (c == L'"')
            line.append(backslashes * 2 + 1, L'\\');
        else
            line.append(backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

bool names_variable(std::wstring_view entry, std::wstring_view name) {
    if (entry.size() <= name.size() || entry[name.size()] != L'=')
        return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (std::towupper(entry[i]) != std::towupper(name[i]))
            return false;
    return true;
}

// Our environment block with the four variables set over any inherited value.
std::wstring script_environment(const OfficeScriptJob& job) {
    std::wstring inputs;
    for (std::size_t i = 0; i < job.inputs.size(); ++i) {
        if (i > 0)
            inputs += L'|';
        inputs += job.inputs[i].wstring();
    }
    const std::pair<std::wstring, std::wstring> set[] = {
        {L"ORVI_KIND", widen(job.kind)},
        {L"ORVI_IN", inputs},
        {L"ORVI_OUT", job.output.wstring()},
        {L"ORVI_PIDFILE", job.pid_file.wstring()},
    };
    std::wstring block;
    if (wchar_t* env = GetEnvironmentStringsW()) {
        for (const wchar_t* e = env; *e; e += wcslen(e) + 1) {
            std::wstring_view entry(e);
            bool replaced = false;
            for (const auto& [name, value] : set)
                replaced = replaced || names_variable(entry, name);
            if (!replaced) {
                block += entry;
                block += L'\0';
            }
        }
        FreeEnvironmentStringsW(env);
    }
    for (const auto& [name, value] : set) {
        block += name + L"=" + value;
        block += L'\0';
    }
    block += L'\0';
    return block;
}

HANDLE open_null(DWORD access) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0,
                       nullptr);
}

// Starts a program without a window and waits for its end; the exit code.
std::expected<int, std::string> run_hidden(const std::wstring& program, std::wstring line) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(program.empty() ? nullptr : program.c_str(), line.data(), nullptr, nullptr, FALSE,
                        CREATE_NO_WINDOW, nullptr, nullptr, &startup, &info))
        return std::unexpected(system_message(GetLastError()));
    CloseHandle(info.hThread);
    WaitForSingleObject(info.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(info.hProcess, &code);
    CloseHandle(info.hProcess);
    return static_cast<int>(code);
}

HANDLE handle_of(std::int64_t value) {
    return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(value));
}

} // namespace

std::expected<OfficeScript, std::string> OfficeScript::start(const OfficeScriptJob& job) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE read_end = nullptr, write_end = nullptr;
    if (!CreatePipe(&read_end, &write_end, &inherit, 0))
        return std::unexpected(system_message(GetLastError()));
    SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
    HANDLE null_out = open_null(GENERIC_WRITE);

    std::wstring line;
    append_argument(line, L"powershell.exe");
    for (const std::string& arg : powershell_script_arguments(resources::office_automation_powershell))
        append_argument(line, widen(arg));
    std::wstring env = script_environment(job);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = null_out;
    startup.hStdError = write_end;
    PROCESS_INFORMATION info{};
    BOOL started =
        CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE,
                       CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT, env.data(), nullptr, &startup, &info);
    DWORD error = GetLastError();
    CloseHandle(write_end);
    if (null_out != INVALID_HANDLE_VALUE)
        CloseHandle(null_out);
    if (!started) {
        CloseHandle(read_end);
        return std::unexpected(system_message(error));
    }
    CloseHandle(info.hThread);
    OfficeScript script;
    script.m_process = static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(info.hProcess));
    script.m_error_pipe = static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(read_end));
    return script;
}

OfficeScript::OfficeScript(OfficeScript&& other) noexcept
    : m_process(other.m_process), m_error_pipe(other.m_error_pipe), m_started(other.m_started),
      m_error_bytes(std::move(other.m_error_bytes)), m_ended(other.m_ended) {
    other.m_process = -1;
    other.m_error_pipe = -1;
}

OfficeScript::~OfficeScript() {
    if (m_process != -1 && !m_ended)
        terminate();
    if (m_process != -1)
        CloseHandle(handle_of(m_process));
    if (m_error_pipe != -1)
        CloseHandle(handle_of(m_error_pipe));
}

std::expected<std::optional<OfficeScriptEnd>, std::string> OfficeScript::poll() {
    // The pipe is drained at every poll so that a talkative script never blocks on a full pipe.
    auto drain = [this] {
        while (true) {
            DWORD available = 0;
            if (!PeekNamedPipe(handle_of(m_error_pipe), nullptr, 0, nullptr, &available, nullptr) ||
                available == 0)
                return;
            char buffer[4096];
            DWORD n = 0;
            if (!ReadFile(handle_of(m_error_pipe), buffer, std::min<DWORD>(available, sizeof buffer), &n,
                          nullptr) ||
                n == 0)
                return;
            m_error_bytes.append(buffer, n);
        }
    };
    drain();
    DWORD wait = WaitForSingleObject(handle_of(m_process), 0);
    if (wait == WAIT_FAILED)
        return std::unexpected(system_message(GetLastError()));
    if (wait == WAIT_TIMEOUT)
        return std::optional<OfficeScriptEnd>();
    m_ended = true;
    drain();
    DWORD code = 1;
    if (!GetExitCodeProcess(handle_of(m_process), &code))
        return std::unexpected(system_message(GetLastError()));
    OfficeScriptEnd end;
    end.exit_code = static_cast<int>(code);
    end.standard_error = std::move(m_error_bytes);
    return std::optional<OfficeScriptEnd>(std::move(end));
}

void OfficeScript::terminate() {
    if (m_process == -1 || m_ended)
        return;
    TerminateProcess(handle_of(m_process), 1);
    WaitForSingleObject(handle_of(m_process), 5000);
    m_ended = true;
}

void OfficeScript::kill_recorded_office(std::uint32_t pid) const {
    // The script records only an Office process that was not running before it started.
    std::wstring line;
    for (const wchar_t* arg : {L"taskkill", L"/PID"})
        append_argument(line, arg);
    append_argument(line, std::to_wstring(pid));
    append_argument(line, L"/F");
    (void)run_hidden(L"", line);
}

std::optional<fs::path> find_libreoffice() {
    for (const wchar_t* candidate : {L"C:\\Program Files\\LibreOffice\\program\\soffice.exe",
                                     L"C:\\Program Files (x86)\\LibreOffice\\program\\soffice.exe"}) {
        std::error_code ec;
        if (fs::exists(candidate, ec))
            return fs::path(candidate);
    }
    return std::nullopt;
}

std::expected<int, std::string> run_libreoffice_to_pdf(const fs::path& program, const fs::path& profile,
                                                       const fs::path& out_dir, const fs::path& source) {
    // The profile as a file URL: forward slashes, every byte outside the unreserved set encoded.
    std::wstring profile_url = L"file:///";
    for (unsigned char c : narrow(profile.generic_wstring())) {
        if (std::isalnum(c) || c == '/' || c == ':' || c == '-' || c == '_' || c == '.' || c == '~')
            profile_url += static_cast<wchar_t>(c);
        else
            profile_url += {L'%', L"0123456789ABCDEF"[c >> 4], L"0123456789ABCDEF"[c & 15]};
    }
    std::wstring line;
    append_argument(line, program.wstring());
    append_argument(line, L"-env:UserInstallation=" + profile_url);
    for (const wchar_t* arg : {L"--headless", L"--convert-to", L"pdf", L"--outdir"})
        append_argument(line, arg);
    append_argument(line, out_dir.wstring());
    append_argument(line, source.wstring());
    return run_hidden(program.wstring(), line);
}

} // namespace orvi::sys
