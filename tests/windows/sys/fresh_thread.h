#pragma once
// Runs a test body on a thread of its own, which starts outside any COM apartment, as the
// platform layer's own threads do.

#include <thread>

namespace orvi::testing {

template <typename F> void on_fresh_thread(F body) {
    std::thread(body).join();
}

} // namespace orvi::testing
