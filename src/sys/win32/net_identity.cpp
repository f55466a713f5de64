/*
 * Supplies the computer's name as UTF-8 and the current process id.
 */
#include "sys/net_identity.h"

#include "sys/win32/wide.h"

namespace orvi::sys {

std::optional<std::string> host_name() {
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    // On success size becomes the length without the terminator.
    if (!GetComputerNameW(name, &size) || size == 0)
        return std::nullopt;
    return win32::to_utf8(std::wstring_view(name, size));
}

std::uint64_t process_id() {
    return GetCurrentProcessId();
}

} // namespace orvi::sys
