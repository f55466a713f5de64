/*
 * Builds a command line one quoted argument at a time, starts a process from it and hands back an
 * owned process handle, which can then be waited on for the exit code.
 */
#include "sys/win32/process_start.h"

#include "sys/win32/wide.h"

namespace orvi::sys::win32 {

void append_argument(std::wstring& line, std::wstring_view arg) {
    if (!line.empty())
        line += L' ';
    // An empty argument must be quoted too, or it would vanish from the line.
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring_view::npos) {
        line += arg;
        return;
    }
    // Backslashes are literal except before a quote: those are doubled, and so are the ones
    // before the closing quote.
    line += L'"';
    std::size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // One backslash and a quote come out as three backslashes and a quote: two stand for the
        // backslash, the third escapes the quote.
        line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    // An argument ending in one backslash gets two, so the closing quote still closes.
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

std::expected<Handle, std::string> start_process(ProcessStart start) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (start.standard) {
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = start.standard->input;
        startup.hStdOutput = start.standard->output;
        startup.hStdError = start.standard->error;
    }
    DWORD flags = start.flags;
    if (start.environment)
        flags |= CREATE_UNICODE_ENVIRONMENT;
    PROCESS_INFORMATION info{};
    // CreateProcessW may change the command line in place, so it gets the writable buffer of our
    // own copy.
    if (!CreateProcessW(start.application.empty() ? nullptr : start.application.c_str(),
                        start.command_line.data(), nullptr, nullptr, start.standard ? TRUE : FALSE, flags,
                        start.environment ? start.environment->data() : nullptr, nullptr, &startup, &info))
        return std::unexpected(system_message(GetLastError()));
    CloseHandle(info.hThread);
    return Handle(info.hProcess);
}

int wait_for_exit(const Handle& process) {
    WaitForSingleObject(process.get(), INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(process.get(), &code);
    return static_cast<int>(code);
}

} // namespace orvi::sys::win32
