#include "secure/open_pipeline.h"

#include "base/channel.h"
#include "secure/ordered_stage.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace orvi {

namespace {

constexpr std::size_t frames_per_batch = 16;
constexpr std::size_t batch_count = 6;
constexpr std::size_t slot_size = 4 + max_frame_length;

std::uint32_t get_length(const std::uint8_t *in) {
    return (std::uint32_t(in[0]) << 24) | (std::uint32_t(in[1]) << 16) | (std::uint32_t(in[2]) << 8) |
           std::uint32_t(in[3]);
}

struct Frame {
    std::size_t offset = 0; // of the sealed bytes (after the length)
    std::uint32_t length = 0;
};

struct Batch {
    std::vector<std::uint8_t> bytes;
    std::array<Frame, frames_per_batch> frames{};
    std::size_t count = 0; // frames that may be served
    std::uint64_t first_counter = 0;
    std::string error; // comes after the `count` frames
};

class BulkOpener {
public:
    BulkOpener(SecureReader &reader, std::uint64_t size, const PlaintextSink &sink, std::size_t workers)
        : m_reader(reader), m_remaining(size), m_sink(sink),
          m_stage(
              workers, [this](Batch &batch, std::size_t worker) { open(batch, worker); },
              [this](Batch &batch) { deliver(batch); }) {
        for (std::size_t i = 0; i < workers; ++i) {
            auto key = reader.cipher.clone();
            if (!key)
                break;
            m_keys.push_back(std::move(*key));
        }
        auto pool = make_channel<std::vector<std::uint8_t>>();
        // Four bytes beyond the last slot take the next frame's length.
        for (std::size_t i = 0; i < batch_count; ++i)
            pool.sender.send(std::vector<std::uint8_t>(frames_per_batch * slot_size + 4));
        m_free = std::move(pool.receiver);
        m_recycle = std::move(pool.sender);
    }

    IoResult<void> run() {
        read_frames();
        m_stage.finish();
        if (m_failed) {
            std::lock_guard lock(m_error_mutex);
            return std::unexpected(m_error);
        }
        m_reader.plaintext = std::move(m_surplus);
        m_reader.pos = 0;
        m_reader.frame_counter = m_next_counter;
        return {};
    }

private:
    void fail(const std::string &error) {
        std::lock_guard lock(m_error_mutex);
        if (!m_failed) {
            m_error = error;
            m_failed = true;
        }
    }

    // Reads batches of frames until they carry `size` bytes, a read fails or a later stage failed.
    void read_frames() {
        sys::TcpStream &stream = m_reader.stream;
        std::uint64_t need = m_remaining;
        std::uint64_t counter = m_reader.frame_counter;
        // The length of the next frame is read together with the frame before it whenever another
        // frame is needed anyway: one system call per frame instead of two. Only bytes that the
        // sender owes are ever read, so nothing of what follows the body is taken off the socket.
        std::uint8_t header[4] = {};
        bool have_header = false;
        while (need > 0 && !m_failed) {
            auto buffer = m_free.recv();
            if (!buffer)
                return;
            Batch batch;
            batch.bytes = std::move(*buffer.value);
            batch.first_counter = counter;
            std::size_t used = 0;
            while (batch.count < frames_per_batch && need > 0) {
                std::uint8_t *slot = batch.bytes.data() + used;
                if (have_header) {
                    std::memmove(slot, header, 4);
                    have_header = false;
                } else if (auto read = stream.read_exact(std::span(slot, 4)); !read) {
                    batch.error = read.error();
                    break;
                }
                std::uint32_t length = get_length(slot);
                if (length < min_frame_length || length > max_frame_length) {
                    batch.error = frame_invalid_text;
                    break;
                }
                std::uint64_t after = need - std::min<std::uint64_t>(need, length - aead_tag_size);
                std::size_t want = length + (after > 0 ? 4 : 0);
                std::size_t have = 0;
                while (have < want) {
                    auto got = stream.read_some(std::span(slot + 4 + have, want - have));
                    if (!got) {
                        batch.error = got.error();
                        break;
                    }
                    if (*got == 0) {
                        batch.error = sys::connection_closed_text;
                        break;
                    }
                    have += *got;
                }
                if (have < length)
                    break;
                // A whole frame arrived; an error reading the next length comes after it.
                batch.frames[batch.count++] = Frame{used + 4, length};
                used += 4 + length;
                ++counter;
                need = after;
                if (!batch.error.empty())
                    break;
                if (want > length) {
                    std::memcpy(header, slot + 4 + length, 4);
                    have_header = true;
                }
            }
            bool stop = !batch.error.empty();
            if (!m_stage.submit(std::move(batch)) || stop)
                return;
        }
    }

    void open(Batch &batch, std::size_t worker) {
        for (std::size_t i = 0; i < batch.count; ++i) {
            const Frame &frame = batch.frames[i];
            if (worker >= m_keys.size() ||
                !m_keys[worker].open_in_place(batch.first_counter + i,
                                              std::span(batch.bytes.data() + frame.offset, frame.length))) {
                // Nothing of this frame or after it is served; this error comes before any later one.
                batch.count = i;
                batch.error = frame_tampered_text;
                return;
            }
        }
    }

    // In stream order: the plaintext to the sink, what lies beyond `size` aside for the reader.
    void deliver(Batch &batch) {
        for (std::size_t i = 0; i < batch.count && !m_failed; ++i) {
            const Frame &frame = batch.frames[i];
            const std::uint8_t *plain = batch.bytes.data() + frame.offset;
            std::size_t plain_size = frame.length - aead_tag_size;
            std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(plain_size, m_remaining));
            m_next_counter = batch.first_counter + i + 1;
            if (n > 0) {
                m_remaining -= n;
                if (auto ok = m_sink(std::span(plain, n)); !ok)
                    fail(ok.error());
            }
            if (m_remaining == 0)
                m_surplus.assign(plain + n, plain + plain_size);
        }
        if (!batch.error.empty())
            fail(batch.error);
        m_recycle.send(std::move(batch.bytes));
    }

    SecureReader &m_reader;
    std::uint64_t m_remaining; // touched by the tails only, one at a time
    const PlaintextSink &m_sink;
    std::vector<AeadKey> m_keys; // one per worker
    Receiver<std::vector<std::uint8_t>> m_free;
    Sender<std::vector<std::uint8_t>> m_recycle;
    std::vector<std::uint8_t> m_surplus;
    std::uint64_t m_next_counter = 0;

    std::mutex m_error_mutex;
    std::string m_error;
    std::atomic<bool> m_failed{false};

    OrderedStage<Batch> m_stage;
};

} // namespace

IoResult<void> open_bulk(SecureReader &reader, std::uint64_t size, const PlaintextSink &sink,
                         std::size_t workers) {
    // What the reader already holds comes first.
    if (size > 0 && reader.pos < reader.plaintext.size()) {
        std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size, reader.plaintext.size() - reader.pos));
        auto held = std::span<const std::uint8_t>(reader.plaintext.data() + reader.pos, n);
        reader.pos += n;
        size -= n;
        if (auto ok = sink(held); !ok)
            return ok;
    }
    if (size == 0)
        return {};
    BulkOpener opener(reader, size, sink, std::max<std::size_t>(1, workers));
    return opener.run();
}

} // namespace orvi
