#pragma once
// An unbounded multi-producer channel between threads.
//
// A send fails once the receiver is gone, so a producer can tell that nobody listens any more;
// a receive reports Closed once every sender is gone and the queue is empty.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace orvi {

enum class RecvStatus { Value, Empty, Closed, Timeout };

template <typename T> struct RecvResult {
    RecvStatus status = RecvStatus::Empty;
    std::optional<T> value;
    explicit operator bool() const { return status == RecvStatus::Value; }
};

namespace channel_detail {
template <typename T> struct State {
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<T> queue;
    int senders = 0;
    bool receiver_alive = true;
};
} // namespace channel_detail

template <typename T> class Sender {
public:
    Sender() = default;
    explicit Sender(std::shared_ptr<channel_detail::State<T>> state) : m_state(std::move(state)) {
        std::lock_guard lock(m_state->mutex);
        ++m_state->senders;
    }
    Sender(const Sender& other) : Sender(other.m_state) {}
    Sender(Sender&& other) noexcept : m_state(std::move(other.m_state)) {}
    Sender& operator=(Sender other) noexcept {
        std::swap(m_state, other.m_state);
        return *this;
    }
    ~Sender() { release(); }

    // False when the receiver has been dropped (or this sender is empty); the value is then lost.
    bool send(T value) const {
        if (!m_state)
            return false;
        {
            std::lock_guard lock(m_state->mutex);
            if (!m_state->receiver_alive)
                return false;
            m_state->queue.push_back(std::move(value));
        }
        m_state->ready.notify_one();
        return true;
    }

    bool valid() const { return m_state != nullptr; }

    // Whether a receiver still takes values: a producer with long work ahead can stop early.
    bool receiver_alive() const {
        if (!m_state)
            return false;
        std::lock_guard lock(m_state->mutex);
        return m_state->receiver_alive;
    }

private:
    void release() {
        if (!m_state)
            return;
        bool last = false;
        {
            std::lock_guard lock(m_state->mutex);
            last = --m_state->senders == 0;
        }
        if (last)
            m_state->ready.notify_all();
        m_state.reset();
    }

    std::shared_ptr<channel_detail::State<T>> m_state;
};

template <typename T> class Receiver {
public:
    Receiver() = default;
    explicit Receiver(std::shared_ptr<channel_detail::State<T>> state) : m_state(std::move(state)) {}
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;
    Receiver(Receiver&& other) noexcept : m_state(std::move(other.m_state)) {}
    Receiver& operator=(Receiver&& other) noexcept {
        if (this != &other) {
            release();
            m_state = std::move(other.m_state);
        }
        return *this;
    }
    ~Receiver() { release(); }

    RecvResult<T> try_recv() {
        if (!m_state)
            return {RecvStatus::Closed, std::nullopt};
        std::lock_guard lock(m_state->mutex);
        return take_locked();
    }

    // Waits up to `timeout` for a value; Timeout when none came, Closed when none can come.
    template <typename Rep, typename Period> RecvResult<T> recv_for(std::chrono::duration<Rep, Period> timeout) {
        if (!m_state)
            return {RecvStatus::Closed, std::nullopt};
        std::unique_lock lock(m_state->mutex);
        m_state->ready.wait_for(lock, timeout, [&] { return !m_state->queue.empty() || m_state->senders == 0; });
        auto result = take_locked();
        if (result.status == RecvStatus::Empty)
            result.status = RecvStatus::Timeout;
        return result;
    }

    // Blocks until a value comes or every sender is gone.
    RecvResult<T> recv() {
        if (!m_state)
            return {RecvStatus::Closed, std::nullopt};
        std::unique_lock lock(m_state->mutex);
        m_state->ready.wait(lock, [&] { return !m_state->queue.empty() || m_state->senders == 0; });
        return take_locked();
    }

    bool valid() const { return m_state != nullptr; }

private:
    RecvResult<T> take_locked() {
        if (!m_state->queue.empty()) {
            RecvResult<T> result{RecvStatus::Value, std::move(m_state->queue.front())};
            m_state->queue.pop_front();
            return result;
        }
        return {m_state->senders == 0 ? RecvStatus::Closed : RecvStatus::Empty, std::nullopt};
    }

    void release() {
        if (!m_state)
            return;
        std::lock_guard lock(m_state->mutex);
        m_state->receiver_alive = false;
        m_state->queue.clear();
    }

    std::shared_ptr<channel_detail::State<T>> m_state;
};

template <typename T> struct Channel {
    Sender<T> sender;
    Receiver<T> receiver;
};

template <typename T> Channel<T> make_channel() {
    auto state = std::make_shared<channel_detail::State<T>>();
    return Channel<T>{Sender<T>(state), Receiver<T>(state)};
}

} // namespace orvi
