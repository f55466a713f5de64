#include "share/record_pipeline.h"

#include <algorithm>

namespace orvi {

std::size_t share_record_workers() {
    // Measured on 1 GiB through loopback: three sealers or openers keep up with the HTTP client and
    // with a disk written at 3 GiB/s; more only add threads that wait.
    unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return std::clamp<std::size_t>(cores - 1, 1, 3);
}

RecordPipeline::RecordPipeline(std::size_t workers, std::size_t capacity, Work work)
    : m_work(std::move(work)), m_slots(std::max<std::size_t>(capacity, 1)) {
    workers = std::max<std::size_t>(workers, 1);
    m_threads.reserve(workers);
    for (std::size_t i = 0; i < workers; ++i)
        m_threads.emplace_back([this, i] { run(i); });
}

RecordPipeline::~RecordPipeline() {
    stop();
    for (auto& thread : m_threads)
        thread.join();
}

void RecordPipeline::stop() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_queued.notify_all();
    m_room.notify_all();
    m_done.notify_all();
}

bool RecordPipeline::submit(PipelineRecord record) {
    std::unique_lock lock(m_mutex);
    m_room.wait(lock, [&] { return m_stop || m_submitted - m_taken < m_slots.size(); });
    if (m_stop)
        return false;
    Slot& slot = m_slots[m_submitted % m_slots.size()];
    slot.record = std::move(record);
    slot.state = SlotState::Queued;
    ++m_submitted;
    lock.unlock();
    m_queued.notify_one();
    return true;
}

std::vector<std::uint8_t> RecordPipeline::spare_buffer() {
    std::lock_guard lock(m_mutex);
    if (m_spare.empty())
        return {};
    std::vector<std::uint8_t> buffer = std::move(m_spare.back());
    m_spare.pop_back();
    return buffer;
}

std::optional<PipelineRecord> RecordPipeline::next() {
    std::unique_lock lock(m_mutex);
    Slot* slot = nullptr;
    m_done.wait(lock, [&] {
        slot = &m_slots[m_taken % m_slots.size()];
        return m_stop || (m_taken < m_submitted && slot->state == SlotState::Done);
    });
    if (m_stop)
        return std::nullopt;
    return take_head(lock);
}

std::optional<PipelineRecord> RecordPipeline::next_ready() {
    std::unique_lock lock(m_mutex);
    if (m_stop || m_taken == m_submitted || m_slots[m_taken % m_slots.size()].state != SlotState::Done)
        return std::nullopt;
    return take_head(lock);
}

PipelineRecord RecordPipeline::take_head(std::unique_lock<std::mutex>& lock) {
    Slot& slot = m_slots[m_taken % m_slots.size()];
    PipelineRecord record = std::move(slot.record);
    slot.state = SlotState::Empty;
    ++m_taken;
    lock.unlock();
    m_room.notify_one();
    return record;
}

std::size_t RecordPipeline::pending() {
    std::lock_guard lock(m_mutex);
    return static_cast<std::size_t>(m_submitted - m_taken);
}

void RecordPipeline::give_back(std::vector<std::uint8_t> buffer) {
    if (buffer.capacity() == 0)
        return;
    std::lock_guard lock(m_mutex);
    // Never more buffers than there can be records at once: the ring's, the one the producer fills
    // and the one the consumer holds.
    if (m_spare.size() < m_slots.size() + 2)
        m_spare.push_back(std::move(buffer));
}

void RecordPipeline::run(std::size_t worker) {
    std::unique_lock lock(m_mutex);
    while (true) {
        m_queued.wait(lock, [&] { return m_stop || m_picked < m_submitted; });
        if (m_stop)
            return;
        std::uint64_t number = m_picked++;
        Slot& slot = m_slots[number % m_slots.size()];
        slot.state = SlotState::Working;
        lock.unlock();
        // The slot is this worker's alone until it is Done: the producer waits for it to be taken
        // by the consumer before reusing it, and the consumer waits for it to be Done.
        if (!slot.record.failure)
            m_work(slot.record, worker);
        lock.lock();
        slot.state = SlotState::Done;
        // Only the record the consumer waits for wakes it; the later ones wait their turn.
        if (number == m_taken)
            m_done.notify_one();
    }
}

} // namespace orvi
