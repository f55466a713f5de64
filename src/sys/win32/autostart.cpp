#include "sys/autostart.h"

#include "sys/win32/wide.h"

namespace orvi::sys {

namespace {

constexpr const wchar_t* run_key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const wchar_t* value_name = L"Orvi";

} // namespace

bool autostart_enabled() {
    // A value of another type than REG_SZ counts as absent.
    return RegGetValueW(HKEY_CURRENT_USER, run_key, value_name, RRF_RT_REG_SZ, nullptr, nullptr, nullptr) ==
           ERROR_SUCCESS;
}

void set_autostart(bool enabled) {
    if (!enabled) {
        RegDeleteKeyValueW(HKEY_CURRENT_USER, run_key, value_name);
        return;
    }
    // The path goes through UTF-8 so that unpaired surrogates come out as U+FFFD.
    std::wstring data = L"\"" + win32::to_wide(win32::to_utf8(win32::module_path())) + L"\"";
    RegSetKeyValueW(HKEY_CURRENT_USER, run_key, value_name, REG_SZ, data.c_str(),
                    static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
}

} // namespace orvi::sys
