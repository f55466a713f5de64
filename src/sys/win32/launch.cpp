#include "sys/launch.h"

#include "sys/shell.h"
#include "sys/win32/wide.h"

#include <string>

namespace orvi::sys {

namespace {

// %USERPROFILE% followed by "\Downloads"; only "\Downloads" when the variable is unset or not
// valid Unicode.
std::string downloads_target() {
    auto profile = win32::env_wide(L"USERPROFILE");
    return win32::to_utf8(profile.value_or(L"")) + "\\Downloads";
}

} // namespace

void launch_tool(int n) {
    switch (n) {
    case 1:
        return shell_open("ms-screenclip:");
    case 2:
        return shell_open("snippingtool.exe");
    case 3:
        return shell_open(downloads_target());
    case 4:
        return shell_open("calc.exe");
    case 5:
        return shell_open("taskmgr.exe");
    case 6:
        return shell_open("ms-settings:sound");
    case 7:
        return shell_open("shell:RecycleBinFolder");
    case 8:
        LockWorkStation();
        return;
    default:
        return;
    }
}

} // namespace orvi::sys
