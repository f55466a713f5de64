/*
 * Turns plaintext into full sealed frames on worker threads and writes them to the socket in
 * stream order. The caller alternates buffer() and commit(), or uses write_all(), to fill a batch
 * of frame slots in place; a full batch gets its frame counters and goes to the stage, where
 * seal() runs in parallel and send() one batch at a time. Each buffer then returns through the
 * recycle channel to the free one, which bounds memory. finish() has to come last to keep the
 * connection usable.
 */
#include "secure/seal_pipeline.h"

#include <algorithm>
#include <cstring>

namespace orvi {

namespace {

constexpr std::size_t slot_size = 4 + max_frame_length;

void put_length(std::uint8_t *out, std::uint32_t l) {
    out[0] = static_cast<std::uint8_t>(l >> 24);
    out[1] = static_cast<std::uint8_t>(l >> 16);
    out[2] = static_cast<std::uint8_t>(l >> 8);
    out[3] = static_cast<std::uint8_t>(l);
}

} // namespace

SealPipeline::SealPipeline(SecureWriter &writer, std::size_t workers)
    : m_writer(writer), m_stage(
                            std::max<std::size_t>(1, workers), [this](Batch &batch, std::size_t worker) { seal(batch, worker); },
                            [this](Batch &batch) { send(batch); }) {
    // The workers only look at their key once a batch arrives, and none can arrive before the
    // keys are in place.
    for (std::size_t i = 0; i < std::max<std::size_t>(1, workers); ++i) {
        auto key = writer.cipher.clone();
        if (!key) {
            fail(seal_failed_text);
            break;
        }
        m_keys.push_back(std::move(*key));
    }
    auto pool = make_channel<std::vector<std::uint8_t>>();
    for (std::size_t i = 0; i < batch_count; ++i)
        pool.sender.send(std::vector<std::uint8_t>(frames_per_batch * slot_size));
    m_free = std::move(pool.receiver);
    m_recycle = std::move(pool.sender);

    if (!m_writer.pending.empty()) {
        std::vector<std::uint8_t> pending = std::move(m_writer.pending);
        m_writer.pending.clear();
        m_writer.pending.reserve(max_frame_plaintext);
        (void)write_all(pending);
    }
}

SealPipeline::~SealPipeline() {
    if (!m_finished) {
        // A send blocked on a peer that reads no more would otherwise never return.
        m_writer.stream.shutdown();
        // Drops queued batches; the stage, declared last, is destroyed first and joins its workers
        // while the keys and channels they use still exist.
        m_stage.cancel();
    }
}

void SealPipeline::fail(const std::string &error) {
    std::lock_guard lock(m_error_mutex);
    // Only the first error is kept, so later failures can't hide the cause.
    if (!m_failed) {
        m_error = error;
        m_failed = true;
    }
}

std::string SealPipeline::error() const {
    std::lock_guard lock(m_error_mutex);
    return m_error;
}

void SealPipeline::seal(Batch &batch, std::size_t worker) {
    // Happens when cloning a key failed in the constructor and left fewer keys than workers.
    if (worker >= m_keys.size()) {
        batch.seal_failed = true;
        return;
    }
    AeadKey &key = m_keys[worker];
    for (std::size_t i = 0; i < batch.frames; ++i) {
        std::uint8_t *frame = batch.bytes.data() + i * slot_size;
        // Seals in place: ciphertext replaces the plaintext 4 bytes into the slot, leaving room
        // for the length in front.
        if (!key.seal(batch.first_counter + i, std::span<const std::uint8_t>(frame + 4, max_frame_plaintext),
                      frame + 4)) {
            batch.seal_failed = true;
            return;
        }
        put_length(frame, static_cast<std::uint32_t>(max_frame_length));
    }
}

void SealPipeline::send(Batch &batch) {
    if (!m_failed) {
        if (batch.seal_failed) {
            fail(seal_failed_text);
        } else if (auto sent = m_writer.stream.write_all(
                       std::span<const std::uint8_t>(batch.bytes.data(), batch.frames * slot_size));
                   !sent) {
            fail(sent.error());
        }
    }
    // After a failure the batches still come back, so that the caller never waits for one.
    m_recycle.send(std::move(batch.bytes));
}

IoResult<std::span<std::uint8_t>> SealPipeline::buffer() {
    if (m_failed)
        return std::unexpected(error());
    if (!m_holding) {
        // Blocks while all six buffers are in flight, which holds a fast caller to the pace of the
        // socket.
        auto got = m_free.recv();
        if (!got)
            return std::unexpected(m_failed ? error() : std::string(seal_failed_text));
        m_current = Batch{std::move(*got.value), 0, 0, false};
        m_fill = 0;
        m_holding = true;
    }
    std::uint8_t *plain = m_current.bytes.data() + m_current.frames * slot_size + 4;
    return std::span<std::uint8_t>(plain + m_fill, max_frame_plaintext - m_fill);
}

void SealPipeline::commit(std::size_t n) {
    if (!m_holding)
        return;
    // Clamped to the room left: with 65,000 bytes filled, commit(1000) adds only 536.
    m_fill += std::min(n, max_frame_plaintext - m_fill);
    if (m_fill < max_frame_plaintext)
        return;
    ++m_current.frames;
    m_fill = 0;
    if (m_current.frames == frames_per_batch)
        submit_current();
}

void SealPipeline::submit_current() {
    // Counters are reserved here, on the caller's thread, so they follow stream order whichever
    // worker seals first: 16 frames starting at 100 take 100 to 115, and the next batch starts at
    // 116.
    m_current.first_counter = m_writer.frame_counter;
    m_writer.frame_counter += m_current.frames;
    m_holding = false;
    m_stage.submit(std::move(m_current));
}

IoResult<void> SealPipeline::write_all(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        auto room = buffer();
        if (!room)
            return std::unexpected(room.error());
        std::size_t n = std::min(room->size(), bytes.size());
        std::memcpy(room->data(), bytes.data(), n);
        commit(n);
        bytes = bytes.subspan(n);
    }
    return {};
}

IoResult<void> SealPipeline::finish() {
    if (m_finished)
        return m_failed ? IoResult<void>(std::unexpected(error())) : IoResult<void>();
    if (m_holding) {
        const std::uint8_t *partial = m_current.bytes.data() + m_current.frames * slot_size + 4;
        // The partial frame has to be copied out before submit_current() moves the buffer away.
        // After 100,000 bytes from an empty start, one frame is submitted and 34,464 bytes go to
        // `pending`.
        m_writer.pending.insert(m_writer.pending.end(), partial, partial + m_fill);
        if (m_current.frames > 0)
            submit_current();
        m_holding = false;
    }
    // Failures can still arise until the last tail has run, so `m_failed` is read only after this
    // wait.
    m_stage.finish();
    m_finished = true;
    if (m_failed)
        return std::unexpected(error());
    return {};
}

} // namespace orvi
