#pragma once
// Whether the tests run under Wine, which lacks a few Windows behaviours (see the skip reasons).

#include <windows.h>

namespace orvi::testing {

inline bool running_under_wine() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

} // namespace orvi::testing
