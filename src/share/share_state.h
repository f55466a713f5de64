#pragma once
// The shared cloud-share state: one per process, written by the share jobs and by the send tab's
// buttons, read once per frame by the frame update and the tab. Every access holds its mutex, and
// only for a copy or a store.

#include "base/shared.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace orvi {

struct ShareIdle {
    bool operator==(const ShareIdle&) const = default;
};
struct ShareBusy {
    std::string busy_text;
    std::uint64_t bytes_done = 0;
    std::uint64_t total = 0; // 0: no progress known yet
    bool operator==(const ShareBusy&) const = default;
};
struct ShareSent {
    std::string link;
    std::optional<std::string> code;
    double hours_left = 0;
    bool operator==(const ShareSent&) const = default;
};
struct ShareReceived {
    std::string saved_name;
    bool operator==(const ShareReceived&) const = default;
};
struct ShareError {
    std::string message;
    bool operator==(const ShareError&) const = default;
};

using ShareStatus = std::variant<ShareIdle, ShareBusy, ShareSent, ShareReceived, ShareError>;

struct ShareState {
    std::string server_info; // "Mỗi file tối đa {}" after a passed check; never cleared
    ShareStatus status = ShareIdle{};
    bool notify = false;    // a finished result waits to be announced
    bool connected = false; // a server check passed; the frame update saves the server
};

inline bool share_status_is_busy(const Shared<ShareState>& share) {
    return std::holds_alternative<ShareBusy>(share.lock()->status);
}

// Marks a job as started; the frame after shows it as busy.
inline void share_status_set_busy(const Shared<ShareState>& share, std::string busy_text) {
    auto state = share.lock();
    state->status = ShareBusy{std::move(busy_text), 0, 0};
    state->notify = false;
}

// An input error of the send tab: shown as the status and announced once.
inline void share_status_set_error(const Shared<ShareState>& share, std::string message) {
    auto state = share.lock();
    state->status = ShareError{std::move(message)};
    state->notify = true;
}

} // namespace orvi
