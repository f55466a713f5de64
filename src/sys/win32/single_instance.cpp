#include "sys/single_instance.h"

#include <windows.h>

namespace orvi::sys {

bool claim_single_instance() {
    // The handle is deliberately never closed: the mutex is held, owned, until the process ends.
    HANDLE mutex = CreateMutexW(nullptr, TRUE, L"Local\\OrviIslandSingleton");
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        if (mutex)
            CloseHandle(mutex);
        return false;
    }
    return true;
}

} // namespace orvi::sys
