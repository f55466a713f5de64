#include "share/upload_body.h"

#include "share/blob_format.h"

#include <algorithm>
#include <cstring>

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
std::expected<void, std::string> seal_in_place(UploadBody& body, std::size_t n, std::span<const std::uint8_t> aad) {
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

std::expected<void, std::string> seal_chunk(UploadBody& body, std::vector<std::uint8_t> plaintext,
                                            std::span<const std::uint8_t> aad) {
    body.sealed.resize(4 + plaintext.size());
    std::memcpy(body.sealed.data() + 4, plaintext.data(), plaintext.size());
    return seal_in_place(body, plaintext.size(), aad);
}

std::expected<UploadBody, std::string> make_upload_body(ShareCipher cipher, ShareSource source,
                                                        ShareProgress progress, std::string_view meta_json,
                                                        std::uint64_t n) {
    UploadBody body{std::move(cipher), std::move(source), std::move(progress), {}, n, 0, 0, 0, false};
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
    while (true) {
        if (body.read_pos < body.sealed.size()) {
            std::size_t count = std::min(body.sealed.size() - body.read_pos, buffer.size());
            std::memcpy(buffer.data(), body.sealed.data() + body.read_pos, count);
            body.read_pos += count;
            body.served += count;
            share_progress(body.progress, body.served);
            return count;
        }
        if (body.last_sealed) {
            body.sealed.clear();
            body.read_pos = 0;
            return 0;
        }
        std::size_t c = static_cast<std::size_t>(std::min(body.remaining, blob_chunk_size));
        bool last = body.remaining <= blob_chunk_size;
        body.remaining -= c;
        body.sealed.resize(4 + c + share_tag_size);
        if (auto read = body.source.read_exact(std::span(body.sealed.data() + 4, c)); !read) {
            body.sealed.clear();
            body.read_pos = 0;
            return std::unexpected(read.error());
        }
        const std::uint8_t aad[] = {last ? aad_last : aad_more};
        if (auto sealed = seal_in_place(body, c, aad); !sealed)
            return std::unexpected(sealed.error());
        body.last_sealed = last;
    }
}

} // namespace orvi
