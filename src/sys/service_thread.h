#pragma once
// A facility's own thread (a message loop) started on first use: the facilities that run one
// start it the same way on every system.

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

namespace orvi::sys::detail {

// Starts `run` once on a detached thread, which sets the promise it is given to whether it came
// up, and waits up to `timeout` for that answer. `up` holds the answer (false when none came).
template <typename Run>
bool start_service_thread(std::once_flag& once, std::atomic<bool>& up, std::chrono::milliseconds timeout,
                          Run run) {
    std::call_once(once, [&] {
        auto ready = std::make_shared<std::promise<bool>>();
        auto answer = ready->get_future();
        std::thread(run, ready).detach();
        up = answer.wait_for(timeout) == std::future_status::ready && answer.get();
    });
    return up;
}

} // namespace orvi::sys::detail
