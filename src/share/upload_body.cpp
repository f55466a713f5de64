#include "share/upload_body.h"

#include "share/blob_format.h"
#include "share/record_pipeline.h"

#include <algorithm>
#include <cstring>
#include <optional>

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

// Reads and seals the data records on a few workers, each reading its own record at its place in
// the source and sealing it with its own copy of the cipher; the reader of the body queues them in
// order and gets them back in that order. At most 2 × workers records are read or sealed ahead of
// the one being sent (see RecordPipeline). The thread that reads the body does no more per record
// than queue it and take it back: the source's bytes and the cipher's work go to the workers.
struct SealAhead {
    struct Sealed {
        std::expected<std::vector<std::uint8_t>, std::string> record;
        bool last = false;
    };

    explicit SealAhead(UploadBody& body) : m_body(body), m_size(body.remaining) {
        std::size_t workers = share_record_workers();
        auto copies = share_cipher_copies(body.cipher, workers);
        if (!copies)
            return; // take() reports it
        m_ciphers = std::move(*copies);
        m_pipeline.emplace(workers, 2 * workers,
                           [this](PipelineRecord& record, std::size_t worker) { seal(record, worker); });
    }

    // The next sealed record; `spent` is the buffer just sent, kept for a later record.
    Sealed take(std::vector<std::uint8_t> spent) {
        if (!m_pipeline)
            return Sealed{std::unexpected("encrypt"), true};
        m_pipeline->give_back(std::move(spent));
        queue();
        auto next = m_pipeline->next();
        if (!next)
            return Sealed{std::unexpected("encrypt"), true};
        queue(); // the slot just freed goes to work while this record is sent
        if (next->failure)
            return Sealed{std::unexpected(std::move(*next->failure)), true};
        return Sealed{std::move(next->bytes), next->last};
    }

private:
    // Queues the next records while the ring has room; `remaining` and `frame_counter` of the
    // body move on as they are queued.
    void queue() {
        while (!m_queued_last && m_pipeline->pending() < m_pipeline->capacity()) {
            UploadBody& body = m_body;
            bool last = body.remaining <= blob_chunk_size;
            PipelineRecord record{m_pipeline->spare_buffer(), body.frame_counter++, last, 0,
                                  m_size - body.remaining, std::nullopt};
            body.remaining -= std::min(body.remaining, blob_chunk_size);
            m_queued_last = last;
            if (!m_pipeline->submit(std::move(record)))
                return;
        }
    }

    // Fills the record with a length field, the plaintext read from the source and the tag, and
    // seals the plaintext in place.
    void seal(PipelineRecord& record, std::size_t worker) {
        std::size_t c = static_cast<std::size_t>(std::min(m_size - record.data_offset, blob_chunk_size));
        record.bytes.resize(4 + c + share_tag_size);
        std::uint8_t* data = record.bytes.data() + 4;
        if (auto read = m_body.source.read_exact_at(record.data_offset, std::span(data, c)); !read) {
            record.failure = read.error();
            return;
        }
        const std::uint8_t aad[] = {record.last ? aad_last : aad_more};
        if (!m_ciphers[worker].seal(record.counter, aad, std::span(data, c), data + c)) {
            record.failure = "encrypt";
            return;
        }
        put_u32(record.bytes.data(), static_cast<std::uint32_t>(c + share_tag_size));
    }

    UploadBody& m_body;
    std::uint64_t m_size; // n, the shared data's length
    bool m_queued_last = false;
    std::vector<ShareCipher> m_ciphers;
    std::optional<RecordPipeline> m_pipeline; // last: its workers stop before the fields above go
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
