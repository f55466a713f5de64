#pragma once
// Sealing of a large body on helper threads: the caller fills frame-sized slots with plaintext,
// worker threads seal whole batches of frames at once and write them to the socket, taking turns so
// that the batches go out in order. The bytes on the wire are exactly those that secure_write_all would produce
// for the same writes (same frame cuts, same counters), only sealed alongside the socket copies.
//
// While a pipeline lives it owns the writer: nothing else may write to it. The bytes pending in
// the writer when it starts open its first frame; the bytes of a last, partial frame go back to
// `pending` at finish(), so the stream goes on as if the body had been written directly.

#include "base/channel.h"
#include "secure/ordered_stage.h"
#include "secure/secure_stream.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace orvi {

class SealPipeline {
public:
    explicit SealPipeline(SecureWriter &writer, std::size_t workers = 3);
    // Without finish() the connection is shut down: frames may have been dropped, so its stream
    // cannot go on.
    ~SealPipeline();
    SealPipeline(const SealPipeline &) = delete;
    SealPipeline &operator=(const SealPipeline &) = delete;

    // Room for the next plaintext: the rest of the current frame (1 … 65,536 bytes). Valid until
    // commit(). An error once sealing or sending has failed.
    IoResult<std::span<std::uint8_t>> buffer();
    // The first n bytes of the last buffer() hold plaintext.
    void commit(std::size_t n);
    IoResult<void> write_all(std::span<const std::uint8_t> bytes);
    // Sends every full frame, leaves the rest in the writer's `pending` and waits until the socket
    // has taken everything. The first error of the pipeline, if any.
    IoResult<void> finish();

    // Full frames sealed together and sent in one write.
    static constexpr std::size_t frames_per_batch = 16;
    // Batches that circulate between the caller and the workers.
    static constexpr std::size_t batch_count = 6;

private:
    struct Batch {
        std::vector<std::uint8_t> bytes; // frames_per_batch slots of length, plaintext, tag
        std::size_t frames = 0;          // full frames in it
        std::uint64_t first_counter = 0;
        bool seal_failed = false;
    };

    void seal(Batch &batch, std::size_t worker);
    void send(Batch &batch);
    void submit_current();
    void fail(const std::string &error);
    std::string error() const;

    SecureWriter &m_writer;
    std::vector<AeadKey> m_keys; // one per worker
    Receiver<std::vector<std::uint8_t>> m_free;
    Sender<std::vector<std::uint8_t>> m_recycle;
    Batch m_current;
    bool m_holding = false;
    std::size_t m_fill = 0; // plaintext bytes in the current frame slot
    bool m_finished = false;

    mutable std::mutex m_error_mutex;
    std::string m_error;
    std::atomic<bool> m_failed{false};

    OrderedStage<Batch> m_stage;
};

} // namespace orvi
