#include "sys/typed_text_fonts.h"

#include <windows.h>

#include <string>

namespace orvi::sys {

// %WINDIR%\Fonts\ with the three file names; C:\Windows when WINDIR is missing.
std::vector<std::filesystem::path> typed_text_font_files() {
    std::wstring windir(MAX_PATH, L'\0');
    DWORD n = GetEnvironmentVariableW(L"WINDIR", windir.data(), static_cast<DWORD>(windir.size()));
    if (n == 0 || n >= windir.size())
        windir = L"C:\\Windows";
    else
        windir.resize(n);
    std::filesystem::path folder = std::filesystem::path(windir) / L"Fonts";
    return {folder / L"segoeui.ttf", folder / L"arial.ttf", folder / L"tahoma.ttf"};
}

} // namespace orvi::sys
