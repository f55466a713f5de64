#pragma once
// The time limits of the LAN conversation.

#include <chrono>

namespace orvi {

struct LanTimings {
    std::chrono::milliseconds connect{5000};
    std::chrono::milliseconds files_answer{70000}; // a sender waits for the receiving user
    std::chrono::milliseconds text_answer{10000};
    std::chrono::milliseconds silent_sender{30000}; // a receiver's read time-out
    std::chrono::milliseconds offer_wait{60000};    // a receiver waits for its user
};

} // namespace orvi
