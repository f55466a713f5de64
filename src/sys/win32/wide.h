#pragma once
// UTF-8 and UTF-16 for the wide Win32 calls, environment variables, and system messages.

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace orvi::sys::win32 {

// UTF-16 of UTF-8 text; invalid bytes become U+FFFD.
std::wstring to_wide(std::string_view utf8);
// UTF-8 of UTF-16 text; unpaired surrogates become U+FFFD.
std::string to_utf8(std::wstring_view wide);
// Whether the text holds no unpaired surrogate.
bool is_valid_utf16(std::wstring_view wide);

// The variable's value; none when unset, or when `valid_unicode` is asked and the value holds an
// unpaired surrogate (what the Windows rules call "not valid Unicode").
std::optional<std::wstring> env_wide(const wchar_t* name, bool valid_unicode = true);

// The system's message for an error code (GetLastError, WSAGetLastError), without the line end.
std::string error_text(DWORD code);
// The same message with its closing full stop kept, or "error N" when the system has none: the
// wording the office and update facilities show.
std::string system_message(DWORD code);

// The full path of the running program.
std::wstring module_path();

} // namespace orvi::sys::win32
