#include "sys/thread_name.h"

#include "sys/win32/wide.h"

#include <cstring>
#include <string>

namespace orvi::sys {

namespace {

using SetThreadDescriptionFn = HRESULT(WINAPI*)(HANDLE, PCWSTR);

// SetThreadDescription came with Windows 10 1607; it is looked up so that the program still
// starts where kernel32 lacks it, and naming is then skipped.
SetThreadDescriptionFn set_thread_description() {
    static const SetThreadDescriptionFn fn = [] {
        HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
        FARPROC found = kernel ? GetProcAddress(kernel, "SetThreadDescription") : nullptr;
        return reinterpret_cast<SetThreadDescriptionFn>(reinterpret_cast<void*>(found));
    }();
    return fn;
}

} // namespace

void name_this_thread(const char* name) {
    SetThreadDescriptionFn fn = set_thread_description();
    if (!fn || !name)
        return;
    // The same 15-byte limit as elsewhere, so that a name reads alike in every tool.
    std::string kept(name, strnlen(name, 15));
    fn(GetCurrentThread(), win32::to_wide(kept).c_str());
}

} // namespace orvi::sys
