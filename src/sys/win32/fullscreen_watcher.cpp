/*
 * Asks the shell every two seconds, on a background thread, whether a full-screen state holds, and
 * passes the answer to store_fullscreen together with the shared flag and the repaint callback.
 */
#include "sys/fullscreen.h"

#include <windows.h>

#include <oleauto.h>
#include <shellapi.h>

#include <chrono>
#include <thread>

namespace orvi::sys {

namespace {

// Busy (2), a Direct3D full-screen program (3) and presentation mode (4) keep the island away.
bool notification_state_is_fullscreen() {
    QUERY_USER_NOTIFICATION_STATE state{};
    HRESULT result = SHQueryUserNotificationState(&state);
    if (FAILED(result)) {
        // A failed call may leave an error object on this thread; fetching it clears it, and the
        // reference received must be released.
        IErrorInfo* info = nullptr;
        if (GetErrorInfo(0, &info) == S_OK && info)
            info->Release();
        return false;
    }
    return state == QUNS_BUSY || state == QUNS_RUNNING_D3D_FULL_SCREEN || state == QUNS_PRESENTATION_MODE;
}

void fullscreen_watcher(std::shared_ptr<std::atomic<bool>> fullscreen, std::function<void()> repaint) {
    while (true) {
        store_fullscreen(*fullscreen, notification_state_is_fullscreen(), repaint);
        std::this_thread::sleep_for(std::chrono::seconds(2));
    }
}

} // namespace

void start_fullscreen_watcher(std::shared_ptr<std::atomic<bool>> fullscreen, std::function<void()> repaint) {
    // The detached loop has no exit, so whatever repaint refers to must stay valid until the
    // process ends.
    std::thread(fullscreen_watcher, std::move(fullscreen), std::move(repaint)).detach();
}

} // namespace orvi::sys
