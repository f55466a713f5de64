#pragma once
// A pipeline stage: a few worker threads run one job on each submitted item, in parallel, and then
// a tail on each item strictly in submission order. No worker waits for its turn: a finished item
// is set aside, and whichever worker is running tails at the time runs every tail that has become
// due before it goes back to jobs, so the tails follow each other without a thread hand-off.
//
// The stage holds no limit of its own: callers bound it by the number of items they let circulate
// (a fixed pool of buffers that the tail hands back). Every thread it starts is joined, on every
// path.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace orvi {

template <typename T> class OrderedStage {
public:
    // Run on a worker thread; `worker` (0 … workers − 1) tells which, for per-thread state.
    using Job = std::function<void(T &item, std::size_t worker)>;
    // Run on a worker thread, one item at a time, in submission order.
    using Tail = std::function<void(T &item)>;

    OrderedStage(std::size_t workers, Job job, Tail tail) : m_job(std::move(job)), m_tail(std::move(tail)) {
        m_threads.reserve(workers);
        for (std::size_t i = 0; i < workers; ++i)
            m_threads.emplace_back([this, i] { work(i); });
    }
    ~OrderedStage() {
        cancel();
        join();
    }
    OrderedStage(const OrderedStage &) = delete;
    OrderedStage &operator=(const OrderedStage &) = delete;

    // False once the stage has been finished or cancelled; the item is then dropped.
    bool submit(T item) {
        {
            std::lock_guard lock(m_mutex);
            if (m_cancelled || m_closed)
                return false;
            m_queue.push_back(Slot{m_next_seq++, std::move(item)});
        }
        m_work_ready.notify_one();
        return true;
    }

    // Waits until every submitted item has been through its tail; the workers then stop.
    void finish() {
        {
            std::lock_guard lock(m_mutex);
            m_closed = true;
        }
        m_work_ready.notify_all();
        join();
    }

    // Items not yet taken by a worker are dropped without their tail, and so is every item whose
    // tail has not begun; a job or tail that is running finishes. Does not wait.
    void cancel() {
        {
            std::lock_guard lock(m_mutex);
            m_cancelled = true;
            m_queue.clear();
        }
        m_work_ready.notify_all();
    }

private:
    struct Slot {
        std::uint64_t seq;
        T item;
    };

    void join() {
        for (auto &thread : m_threads)
            if (thread.joinable())
                thread.join();
    }

    void work(std::size_t worker) {
        std::unique_lock lock(m_mutex);
        while (true) {
            m_work_ready.wait(lock, [&] { return m_cancelled || m_closed || !m_queue.empty(); });
            if (m_cancelled || m_queue.empty())
                return;
            Slot slot = std::move(m_queue.front());
            m_queue.pop_front();
            lock.unlock();
            m_job(slot.item, worker);
            lock.lock();
            m_finished.emplace(slot.seq, std::move(slot.item));
            if (m_tailing)
                continue; // the worker running tails takes this one when it is due
            m_tailing = true;
            for (auto due = m_finished.find(m_next_tail); !m_cancelled && due != m_finished.end();
                 due = m_finished.find(m_next_tail)) {
                T item = std::move(due->second);
                m_finished.erase(due);
                lock.unlock();
                m_tail(item);
                lock.lock();
                ++m_next_tail;
            }
            m_tailing = false;
        }
    }

    Job m_job;
    Tail m_tail;
    std::mutex m_mutex;
    std::condition_variable m_work_ready;
    std::deque<Slot> m_queue;         // submitted, not yet taken by a worker
    std::map<std::uint64_t, T> m_finished; // job done, tail not yet begun
    std::uint64_t m_next_seq = 0;
    std::uint64_t m_next_tail = 0;
    bool m_closed = false;
    bool m_cancelled = false;
    bool m_tailing = false; // a worker is running tails
    std::vector<std::thread> m_threads;
};

} // namespace orvi
