#pragma once
// Asking the GUI loop for a repaint, from any thread.
//
// The loop sleeps until the earliest requested deadline; a request wakes it early
// (the shell installs a waker that posts an empty event to the window system).

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace orvi {

struct RepaintState {
    std::mutex mutex;
    std::optional<std::chrono::steady_clock::time_point> deadline; // earliest requested
    std::function<void()> waker;                                   // wakes the loop; set by the shell
};

// A cheap, copyable handle that background threads keep.
class RepaintHandle {
public:
    RepaintHandle() : m_state(std::make_shared<RepaintState>()) {}

    void request_repaint() const { request_repaint_after(0.0); }

    void request_repaint_after(double seconds) const {
        auto at = std::chrono::steady_clock::now() +
                  std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                      std::chrono::duration<double>(seconds > 0 ? seconds : 0));
        std::function<void()> wake;
        {
            std::lock_guard lock(m_state->mutex);
            if (m_state->deadline && *m_state->deadline <= at)
                return;
            m_state->deadline = at;
            wake = m_state->waker;
        }
        if (wake)
            wake();
    }

    // For the loop: takes the pending deadline, leaving none.
    std::optional<std::chrono::steady_clock::time_point> take_deadline() const {
        std::lock_guard lock(m_state->mutex);
        auto d = m_state->deadline;
        m_state->deadline.reset();
        return d;
    }

    std::optional<std::chrono::steady_clock::time_point> peek_deadline() const {
        std::lock_guard lock(m_state->mutex);
        return m_state->deadline;
    }

    void set_waker(std::function<void()> waker) const {
        std::lock_guard lock(m_state->mutex);
        m_state->waker = std::move(waker);
    }

private:
    std::shared_ptr<RepaintState> m_state;
};

} // namespace orvi
