/*
 * Converts between UTF-8 and UTF-16, reads environment variables and the program's path, and turns
 * error codes into text. Most calls here ask Windows for a length first and then fill a string of
 * that size. Both message functions share one lookup and differ in trimming and in the fallback
 * wording.
 */
#include "sys/win32/wide.h"

#include <vector>

namespace orvi::sys::win32 {

// The first call measures, the second converts. Lengths are passed explicitly, so no terminator is
// needed or counted. Empty text returns early because Windows rejects a length of zero.
std::wstring to_wide(std::string_view utf8) {
    if (utf8.empty())
        return {};
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

std::string to_utf8(std::wstring_view wide) {
    if (wide.empty())
        return {};
    int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr,
                                nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr,
                        nullptr);
    return out;
}

// A high surrogate must be followed by a low one, and the pair is skipped together: D83D DE00
// passes, while D83D alone or a leading DE00 fails.
bool is_valid_utf16(std::wstring_view wide) {
    for (std::size_t i = 0; i < wide.size(); ++i) {
        wchar_t c = wide[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= wide.size() || wide[i + 1] < 0xDC00 || wide[i + 1] > 0xDFFF)
                return false;
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

std::optional<std::wstring> env_wide(const wchar_t* name, bool valid_unicode) {
    DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0)
        return GetLastError() == ERROR_ENVVAR_NOT_FOUND ? std::nullopt : std::optional<std::wstring>(L"");
    // The size asked for includes the terminator, the second result does not: for "abc" size is 4
    // and n is 3, so the resize drops the extra character.
    std::wstring value(size, L'\0');
    DWORD n = GetEnvironmentVariableW(name, value.data(), size);
    value.resize(n);
    if (valid_unicode && !is_valid_utf16(value))
        return std::nullopt;
    return value;
}

namespace {

// The system's message without its line end; none when the system has no message for the code.
std::optional<std::wstring> format_message(DWORD code) {
    // With ALLOCATE_BUFFER the system stores its own allocation in this pointer, hence the cast
    // below and LocalFree. IGNORE_INSERTS leaves placeholders such as %1 alone, as no arguments
    // are given.
    wchar_t* buffer = nullptr;
    DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                 FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::optional<std::wstring> text;
    if (n && buffer)
        text = std::wstring(buffer, n);
    if (buffer)
        LocalFree(buffer);
    while (text && !text->empty() && (text->back() == L'\n' || text->back() == L'\r' || text->back() == L' '))
        text->pop_back();
    return text;
}

} // namespace

// Also strips closing full stops, so the text can sit inside a longer sentence: "Access is
// denied." becomes "Access is denied".
std::string error_text(DWORD code) {
    std::wstring text = format_message(code).value_or(std::wstring());
    while (!text.empty() &&
           (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ' || text.back() == L'.'))
        text.pop_back();
    if (text.empty())
        return "Windows error " + std::to_string(code);
    return to_utf8(text);
}

std::string system_message(DWORD code) {
    auto text = format_message(code);
    if (!text)
        return "error " + std::to_string(code);
    return to_utf8(*text);
}

std::wstring module_path() {
    std::vector<wchar_t> buffer(MAX_PATH);
    while (true) {
        DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0)
            return {};
        // A truncated path fills the whole buffer, so only a smaller n is complete; otherwise the
        // buffer grows from 260 to 520, 1040 and so on.
        if (n < buffer.size())
            return std::wstring(buffer.data(), n);
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace orvi::sys::win32
