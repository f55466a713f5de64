/*
 * Runs office programs as separate hidden processes: a PowerShell script that is started and then
 * polled, and LibreOffice, which is waited for. OfficeScript::start passes the job in environment
 * variables and connects the script's standard error to a pipe. The caller repeats poll until it
 * delivers the exit code and the collected error text. The object keeps its two handles as
 * integers, with -1 for none, and m_ended stops a finished process from being terminated.
 * Destroying the object while the script still runs terminates it.
 */
#include "sys/office.h"

#include "resources/office_scripts.h"
#include "sys/win32/process_start.h"
#include "sys/win32/wide.h"

#include <windows.h>

#include <cctype>
#include <cwctype>

namespace orvi::sys {

namespace fs = std::filesystem;

namespace {

// Compares names without regard to case, as Windows does. The '=' must follow directly: ORVI_IN=x
// matches ORVI_IN, but ORVI_INPUT=x has a P at that position and does not.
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
    const std::pair<std::wstring, std::wstring> set[] = {
        {L"ORVI_KIND", win32::to_wide(job.kind)},
        {L"ORVI_IN", joined_script_inputs(job)},
        {L"ORVI_OUT", job.output.wstring()},
        {L"ORVI_PIDFILE", job.pid_file.wstring()},
    };
    std::wstring block;
    if (wchar_t* env = GetEnvironmentStringsW()) {
        // The block is a run of null-terminated entries closed by an empty one, hence the step of
        // length plus one.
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
    // This second null closes the block; without it the reader would run past the end.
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
    auto process = win32::start_process({program, std::move(line), CREATE_NO_WINDOW, {}, {}});
    if (!process)
        return std::unexpected(process.error());
    return win32::wait_for_exit(*process);
}

HANDLE handle_of(std::int64_t value) {
    return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(value));
}

} // namespace

std::expected<OfficeScript, std::string> OfficeScript::start(const OfficeScriptJob& job) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE read_pipe = nullptr, write_pipe = nullptr;
    if (!CreatePipe(&read_pipe, &write_pipe, &inherit, 0))
        return std::unexpected(win32::system_message(GetLastError()));
    win32::Handle read_end(read_pipe), write_end(write_pipe);
    // Both pipe ends were created inheritable. A child holding a read end would keep its own pipe
    // alive after ours is closed.
    SetHandleInformation(read_end.get(), HANDLE_FLAG_INHERIT, 0);
    // Passed on as it is, even when the null device could not be opened.
    HANDLE null_device = open_null(GENERIC_WRITE);
    // Handle turns INVALID_HANDLE_VALUE into null, so the raw value is kept beside it for the
    // child.
    win32::Handle null_out(null_device);

    std::wstring line;
    win32::append_argument(line, L"powershell.exe");
    for (const std::string& arg : powershell_script_arguments(resources::office_automation_powershell))
        win32::append_argument(line, win32::to_wide(arg));
    // The child's copies are all it needs of the write end and the null device.
    auto process = win32::start_process(
        {L"", std::move(line), CREATE_NO_WINDOW, script_environment(job),
         win32::StandardHandles{GetStdHandle(STD_INPUT_HANDLE), null_device, write_end.get()}});
    write_end.reset();
    null_out.reset();
    if (!process)
        return std::unexpected(process.error());
    OfficeScript script;
    // From here the script object owns both handles; the earlier returns leave closing them to the
    // Handle objects.
    script.m_process = static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(process->release()));
    script.m_error_pipe = static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(read_end.release()));
    return script;
}

// Terminating needs the process handle, so it comes before the closing.
OfficeScript::~OfficeScript() {
    if (m_process != -1 && !m_ended)
        terminate();
    if (m_process != -1)
        CloseHandle(handle_of(m_process));
    if (m_error_pipe != -1)
        CloseHandle(handle_of(m_error_pipe));
}

// Returns without waiting for the script: an empty optional means it still runs. The error text is
// moved into the end result, so keep the one from the call that first reports the end.
std::expected<std::optional<OfficeScriptEnd>, std::string> OfficeScript::poll() {
    // The pipe is drained at every poll so that a talkative script never blocks on a full pipe.
    auto drain = [this] {
        while (true) {
            DWORD available = 0;
            // ReadFile on an empty pipe would block while a write end is open, so only bytes
            // already present are requested: 10000 come as 4096, 4096 and 1808.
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
        return std::unexpected(win32::system_message(GetLastError()));
    if (wait == WAIT_TIMEOUT)
        return std::optional<OfficeScriptEnd>();
    m_ended = true;
    // Picks up what the script wrote between the first drain and its end.
    drain();
    DWORD code = 1;
    if (!GetExitCodeProcess(handle_of(m_process), &code))
        return std::unexpected(win32::system_message(GetLastError()));
    OfficeScriptEnd end;
    end.exit_code = static_cast<int>(code);
    end.standard_error = std::move(m_error_bytes);
    return std::optional<OfficeScriptEnd>(std::move(end));
}

void OfficeScript::terminate() {
    if (m_process == -1 || m_ended)
        return;
    // This ends the PowerShell process alone, not programs it started; kill_recorded_office is
    // there for Office. Termination completes asynchronously, so the wait gives it up to five
    // seconds.
    TerminateProcess(handle_of(m_process), 1);
    WaitForSingleObject(handle_of(m_process), 5000);
    m_ended = true;
}

// Blocks until taskkill has ended. Its outcome is dropped, so the caller does not learn whether
// the process was killed.
void OfficeScript::kill_recorded_office(std::uint32_t pid) const {
    // The script records only an Office process that was not running before it started.
    std::wstring line;
    for (const wchar_t* arg : {L"taskkill", L"/PID"})
        win32::append_argument(line, arg);
    win32::append_argument(line, std::to_wstring(pid));
    win32::append_argument(line, L"/F");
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

// Blocks until LibreOffice ends. work_dir must already exist, because only its last-level "out"
// folder is created here; one left from before is no error. The returned PDF path is computed, not
// checked, so a caller has to look at the exit code and the file itself.
std::expected<LibreOfficeRun, std::string> run_libreoffice_to_pdf(const fs::path& program, const fs::path& work_dir,
                                                                  const fs::path& source) {
    fs::path profile = work_dir / "profile", out_dir = work_dir / "out";
    std::error_code ec;
    fs::create_directory(out_dir, ec);
    if (ec)
        return std::unexpected(ec.message());
    // The profile as a file URL: forward slashes, every byte outside the unreserved set encoded.
    std::wstring profile_url = L"file:///";
    // Works on UTF-8 bytes: a space (0x20) becomes %20 and é becomes %C3%A9. The unsigned type
    // keeps bytes above 0x7F valid for isalnum and for the digit lookup.
    for (unsigned char c : win32::to_utf8(profile.generic_wstring())) {
        if (std::isalnum(c) || c == '/' || c == ':' || c == '-' || c == '_' || c == '.' || c == '~')
            profile_url += static_cast<wchar_t>(c);
        else
            profile_url += {L'%', L"0123456789ABCDEF"[c >> 4], L"0123456789ABCDEF"[c & 15]};
    }
    std::wstring line;
    win32::append_argument(line, program.wstring());
    // With a profile of its own, the run does not get handed over to a LibreOffice the user
    // already has open.
    win32::append_argument(line, L"-env:UserInstallation=" + profile_url);
    for (const wchar_t* arg : {L"--headless", L"--convert-to", L"pdf", L"--outdir"})
        win32::append_argument(line, arg);
    win32::append_argument(line, out_dir.wstring());
    win32::append_argument(line, source.wstring());
    auto exit_code = run_hidden(program.wstring(), line);
    if (!exit_code)
        return std::unexpected(exit_code.error());
    // The suffix is appended rather than replaced, so report.v2.docx gives report.v2.pdf;
    // replacing the extension of the stem would give report.pdf.
    fs::path pdf = out_dir / source.stem();
    pdf += ".pdf";
    return LibreOfficeRun{*exit_code, pdf};
}

} // namespace orvi::sys
