#pragma once
// Starting programs: one command line quoted the way programs split it, and CreateProcessW with
// the flags, standard handles and environment each caller needs.

#include "sys/win32/file_handle.h"

#include <windows.h>

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace orvi::sys::win32 {

// Adds one argument to a command line, quoted so that CommandLineToArgvW and the C runtime give it
// back unchanged.
void append_argument(std::wstring& line, std::wstring_view arg);

struct StandardHandles {
    HANDLE input = nullptr;
    HANDLE output = nullptr;
    HANDLE error = nullptr;
};

struct ProcessStart {
    std::wstring application;  // empty: the system finds the line's first word
    std::wstring command_line; // quoted with append_argument
    DWORD flags = 0;           // CREATE_NO_WINDOW, DETACHED_PROCESS...
    // The child's environment block (double-NUL ended UTF-16); none: ours.
    std::optional<std::wstring> environment;
    // Given, the child inherits our inheritable handles and gets these as its standard ones.
    std::optional<StandardHandles> standard;
};

// The started process (its thread handle closed), or the system's message.
std::expected<Handle, std::string> start_process(ProcessStart start);

// Waits for the process's end; its exit code, 1 when the system gives none.
int wait_for_exit(const Handle& process);

} // namespace orvi::sys::win32
