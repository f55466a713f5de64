#include "share/upload_body.h"

#include "share/blob_format.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

namespace orvi {

void share_progress(const ShareProgress& progress, std::uint64_t served) {
    {
        auto state = progress.share.lock();
        if (auto* busy = std::get_if<ShareBusy>(&state->status)) {
            busy->bytes_done = served;
            busy->total = progress.total;
        }
    }
    progress.ctx.request_repaint();
}

namespace {

void put_u32(std::uint8_t* out, std::uint32_t v) {
    out[0] = static_cast<std::uint8_t>(v >> 24);
    out[1] = static_cast<std::uint8_t>(v >> 16);
    out[2] = static_cast<std::uint8_t>(v >> 8);
    out[3] = static_cast<std::uint8_t>(v);
}

// `sealed` holds a length field's room, then n plaintext bytes: seal them in place behind it.
std::expected<void, std::string> seal_in_place(UploadBody& body, std::size_t n,
                                               std::span<const std::uint8_t> aad) {
    body.sealed.resize(4 + n + share_tag_size);
    std::span<std::uint8_t> data(body.sealed.data() + 4, n);
    bool ok = body.cipher.seal(body.frame_counter, aad, data, body.sealed.data() + 4 + n);
    ++body.frame_counter;
    if (!ok) {
        body.sealed.clear();
        body.read_pos = 0;
        return std::unexpected("encrypt");
    }
    put_u32(body.sealed.data(), static_cast<std::uint32_t>(n + share_tag_size));
    body.read_pos = 0;
    return {};
}

} // namespace

// Reads and seals the data records in order, each into a buffer handed back by the reader of the
// body once it has been sent; stops at the last record or the first error.
struct SealAhead {
    static constexpr std::size_t depth = 2;

    struct Sealed {
        std::expected<std::vector<std::uint8_t>, std::string> record;
        bool last = false;
    };

    explicit SealAhead(UploadBody& body) : m_thread([this, &body] { run(body); }) {}
    ~SealAhead() {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }

    // The next sealed record; `spent` is the buffer just sent, kept for a later record.
    Sealed take(std::vector<std::uint8_t> spent) {
        std::unique_lock lock(m_mutex);
        if (spent.capacity() > 0)
            m_spare.push_back(std::move(spent));
        m_changed.wait(lock, [&] { return !m_ready.empty(); });
        Sealed next = std::move(m_ready.front());
        m_ready.pop_front();
        m_changed.notify_all();
        return next;
    }

private:
    void run(UploadBody& body) {
        while (true) {
            std::vector<std::uint8_t> buffer;
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [&] { return m_stop || m_ready.size() < depth; });
                if (m_stop)
                    return;
                if (!m_spare.empty()) {
                    buffer = std::move(m_spare.back());
                    m_spare.pop_back();
                }
            }
            std::size_t c = static_cast<std::size_t>(std::min(body.remaining, blob_chunk_size));
            bool last = body.remaining <= blob_chunk_size;
            body.remaining -= c;
            buffer.resize(4 + c + share_tag_size);
            Sealed sealed{std::expected<std::vector<std::uint8_t>, std::string>(), last};
            if (auto read = body.source.read_exact(std::span(buffer.data() + 4, c)); !read) {
                sealed.record = std::unexpected(read.error());
            } else {
                const std::uint8_t aad[] = {last ? aad_last : aad_more};
                bool ok = body.cipher.seal(body.frame_counter, aad, std::span(buffer.data() + 4, c),
                                           buffer.data() + 4 + c);
                ++body.frame_counter;
                if (ok) {
                    put_u32(buffer.data(), static_cast<std::uint32_t>(c + share_tag_size));
                    sealed.record = std::move(buffer);
                } else {
                    sealed.record = std::unexpected("encrypt");
                }
            }
            bool done = last || !sealed.record;
            {
                std::lock_guard lock(m_mutex);
                m_ready.push_back(std::move(sealed));
            }
            m_changed.notify_all();
            if (done)
                return;
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Sealed> m_ready;
    std::vector<std::vector<std::uint8_t>> m_spare;
    bool m_stop = false;
    std::thread m_thread; // last: it starts once everything above is ready
};

void SealAheadStop::operator()(SealAhead* ahead) const {
    delete ahead;
}

std::expected<void, std::string> seal_chunk(UploadBody& body, std::vector<std::uint8_t> plaintext,
                                            std::span<const std::uint8_t> aad) {
    body.sealed.resize(4 + plaintext.size());
    if (!plaintext.empty())
        std::memcpy(body.sealed.data() + 4, plaintext.data(), plaintext.size());
    return seal_in_place(body, plaintext.size(), aad);
}

std::expected<UploadBody, std::string> make_upload_body(ShareCipher cipher, ShareSource source,
                                                        ShareProgress progress, std::string_view meta_json,
                                                        std::uint64_t n) {
    UploadBody body{
        std::move(cipher), std::move(source), std::move(progress), {}, n, 0, 0, 0, false, nullptr};
    auto meta = seal_chunk(body, std::vector<std::uint8_t>(meta_json.begin(), meta_json.end()), meta_aad);
    if (!meta)
        return std::unexpected(meta.error());
    body.sealed.insert(body.sealed.begin(), blob_magic.begin(), blob_magic.end());
    if (n == 0) {
        std::vector<std::uint8_t> head = std::move(body.sealed);
        const std::uint8_t last[] = {aad_last};
        if (auto empty = seal_chunk(body, {}, last); !empty)
            return std::unexpected(empty.error());
        head.insert(head.end(), body.sealed.begin(), body.sealed.end());
        body.sealed = std::move(head);
        body.last_sealed = true;
    }
    body.read_pos = 0;
    return body;
}

std::expected<std::size_t, std::string> upload_body_read(UploadBody& body, std::span<std::uint8_t> buffer) {
    // The buffer is filled across record boundaries, so that the HTTP client sends whole buffers
    // rather than a full one and then the 20 bytes left of each record. An error fails the request,
    // so bytes already copied for it no longer matter.
    std::size_t filled = 0;
    while (filled < buffer.size()) {
        if (body.read_pos < body.sealed.size()) {
            std::size_t count = std::min(body.sealed.size() - body.read_pos, buffer.size() - filled);
            std::memcpy(buffer.data() + filled, body.sealed.data() + body.read_pos, count);
            body.read_pos += count;
            filled += count;
            continue;
        }
        if (body.last_sealed)
            break;
        if (!body.ahead)
            body.ahead.reset(new SealAhead(body));
        auto next = body.ahead->take(std::move(body.sealed));
        body.read_pos = 0;
        if (!next.record) {
            body.sealed.clear();
            body.last_sealed = true; // the sealing thread has ended: later reads end the body
            return std::unexpected(next.record.error());
        }
        body.sealed = std::move(*next.record);
        body.last_sealed = next.last;
    }
    if (filled == 0) {
        body.sealed.clear();
        body.read_pos = 0;
        return 0;
    }
    body.served += filled;
    share_progress(body.progress, body.served);
    return filled;
}

} // namespace orvi
