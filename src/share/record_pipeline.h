#pragma once
// Sealing and opening records on a few cores: records are independent (each has its own number in
// its nonce), so they can be worked on side by side, while the blob and the saved file need them
// strictly in order. A RecordPipeline takes records in order from one producer, works on them on
// its workers and hands them to one consumer in the same order.
//
// Memory stays bounded: at most `capacity` records are between submit() and next(), besides the
// one the producer is filling and the one the consumer holds; buffers handed back are reused.
// Producer and consumer may be one thread, which then keeps the ring full without waiting for room
// (pending() below capacity()) and takes what is ready (next_ready()).

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace orvi {

// The number of worker threads sealing or opening records: a few cores, enough that the cipher
// keeps up with the network and the disk, never all of a small machine.
std::size_t share_record_workers();

struct PipelineRecord {
    std::vector<std::uint8_t> bytes;
    std::uint64_t counter = 0;          // the record's number
    bool last = false;                  // sealed with the additional data of the last record
    std::uint64_t position = 0;         // blob bytes up to the record's end
    std::uint64_t data_offset = 0;      // where the record's plaintext sits in the shared data
    std::optional<std::string> failure; // set by the producer or the work; passed on in order
};

class RecordPipeline {
public:
    // Runs on a worker thread; `worker` (0 … workers − 1) picks the worker's own cipher. It sets
    // `failure` when the record cannot be worked on. Records that carry a failure already are
    // passed on without work.
    using Work = std::function<void(PipelineRecord&, std::size_t worker)>;

    RecordPipeline(std::size_t workers, std::size_t capacity, Work work);
    RecordPipeline(const RecordPipeline&) = delete;
    RecordPipeline& operator=(const RecordPipeline&) = delete;
    // Stops and joins the workers; a record being worked on is finished first.
    ~RecordPipeline();

    // Producer: queues the next record, waiting for room; false once stopped (nothing is queued).
    bool submit(PipelineRecord record);
    // Producer: a buffer handed back by the consumer, or an empty one.
    std::vector<std::uint8_t> spare_buffer();

    // Consumer: the next record in order once worked on; nothing once stopped.
    std::optional<PipelineRecord> next();
    // Consumer: the next record in order when it has been worked on already; nothing otherwise.
    std::optional<PipelineRecord> next_ready();
    // Records submitted and not yet taken by the consumer, and how many there may be at once.
    std::size_t pending();
    std::size_t capacity() const { return m_slots.size(); }
    // Consumer: the buffer of a record it is done with, for a later record.
    void give_back(std::vector<std::uint8_t> buffer);

    // Wakes every wait: submit() and next() give up, the workers end after their current record.
    void stop();

private:
    enum class SlotState { Empty, Queued, Working, Done };
    struct Slot {
        SlotState state = SlotState::Empty;
        PipelineRecord record;
    };

    void run(std::size_t worker);
    // Takes the record at the head of the ring, which has been worked on; the lock is held.
    PipelineRecord take_head(std::unique_lock<std::mutex>& lock);

    Work m_work;
    std::mutex m_mutex;
    std::condition_variable m_queued; // a record for the workers
    std::condition_variable m_room;   // a slot for the producer
    std::condition_variable m_done;   // the consumer's next record
    std::vector<Slot> m_slots;        // record number s sits in m_slots[s % capacity]
    std::uint64_t m_submitted = 0;    // slots filled by the producer
    std::uint64_t m_picked = 0;       // slots taken up by a worker
    std::uint64_t m_taken = 0;        // slots handed to the consumer
    std::vector<std::vector<std::uint8_t>> m_spare;
    bool m_stop = false;
    std::vector<std::thread> m_threads; // last: they start once everything above is ready
};

} // namespace orvi
