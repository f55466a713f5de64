#include "secure/secure_stream.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace orvi {

namespace {
// Full frames sealed together before one write: fewer system calls, bounded memory.
constexpr std::size_t frames_per_write = 4;
} // namespace

SecureReader make_secure_reader(AeadKey cipher, sys::TcpStream stream) {
    SecureReader reader{std::move(cipher), {}, std::move(stream), 0, 0};
    reader.plaintext.reserve(max_frame_length);
    return reader;
}

SecureWriter make_secure_writer(AeadKey cipher, sys::TcpStream stream) {
    SecureWriter writer{std::move(cipher), {}, std::move(stream), 0, {}};
    writer.pending.reserve(max_frame_plaintext);
    writer.frame.reserve(frames_per_write * (4 + max_frame_length));
    return writer;
}

namespace {

// Seals `plain` as the next frames of at most 65,536 bytes each and sends them in one write
// (each frame: length, ciphertext, tag).
IoResult<void> seal_and_send(SecureWriter &writer, std::span<const std::uint8_t> plain) {
    std::size_t frames =
        std::max<std::size_t>(1, (plain.size() + max_frame_plaintext - 1) / max_frame_plaintext);
    writer.frame.resize(plain.size() + frames * (4 + aead_tag_size));
    std::uint8_t *out = writer.frame.data();
    for (std::size_t i = 0; i < frames; ++i) {
        auto piece = plain.subspan(i * max_frame_plaintext,
                                   std::min(max_frame_plaintext, plain.size() - i * max_frame_plaintext));
        if (!writer.cipher.seal(writer.frame_counter, piece, out + 4))
            return std::unexpected(seal_failed_text);
        ++writer.frame_counter;
        auto l = static_cast<std::uint32_t>(piece.size() + aead_tag_size);
        out[0] = static_cast<std::uint8_t>(l >> 24);
        out[1] = static_cast<std::uint8_t>(l >> 16);
        out[2] = static_cast<std::uint8_t>(l >> 8);
        out[3] = static_cast<std::uint8_t>(l);
        out += 4 + l;
    }
    return writer.stream.write_all(writer.frame);
}

} // namespace

IoResult<void> flush_sealed(SecureWriter &writer, std::size_t n) {
    n = std::min(n, writer.pending.size());
    auto result = seal_and_send(writer, std::span(writer.pending).first(n));
    // The bytes leave `pending` whatever happened to them.
    writer.pending.erase(writer.pending.begin(), writer.pending.begin() + static_cast<std::ptrdiff_t>(n));
    return result;
}

IoResult<void> flush_pending(SecureWriter &writer) {
    if (writer.pending.empty())
        return {};
    return flush_sealed(writer, writer.pending.size());
}

IoResult<void> secure_write_all(SecureWriter &writer, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        // Bulk data seals straight from the caller's buffer: the frames are the same as if it
        // had passed through `pending`, without the copy.
        if (writer.pending.empty() && bytes.size() >= max_frame_plaintext) {
            std::size_t whole =
                std::min(bytes.size() / max_frame_plaintext, frames_per_write) * max_frame_plaintext;
            if (auto sent = seal_and_send(writer, bytes.first(whole)); !sent)
                return sent;
            bytes = bytes.subspan(whole);
            continue;
        }
        std::size_t take = std::min(max_frame_plaintext - writer.pending.size(), bytes.size());
        writer.pending.insert(writer.pending.end(), bytes.begin(),
                              bytes.begin() + static_cast<std::ptrdiff_t>(take));
        bytes = bytes.subspan(take);
        if (writer.pending.size() >= max_frame_plaintext) {
            if (auto sent = flush_sealed(writer, max_frame_plaintext); !sent)
                return sent;
        }
    }
    return {};
}

IoResult<std::span<std::uint8_t>> secure_write_room(SecureWriter &writer) {
    if (writer.room_open)
        writer.pending.resize(writer.room_start);
    writer.room_open = false;
    if (writer.pending.size() >= max_frame_plaintext) {
        if (auto sent = flush_sealed(writer, max_frame_plaintext); !sent)
            return std::unexpected(sent.error());
    }
    writer.room_start = writer.pending.size();
    writer.pending.resize(max_frame_plaintext);
    writer.room_open = true;
    return std::span(writer.pending).subspan(writer.room_start);
}

IoResult<void> secure_write_commit(SecureWriter &writer, std::size_t n) {
    if (!writer.room_open)
        return {};
    writer.room_open = false;
    writer.pending.resize(writer.room_start + std::min(n, max_frame_plaintext - writer.room_start));
    if (writer.pending.size() >= max_frame_plaintext)
        return flush_sealed(writer, max_frame_plaintext);
    return {};
}

IoResult<void> secure_write_all(SecureWriter &writer, std::string_view bytes) {
    return secure_write_all(writer,
                            std::span(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size()));
}

namespace {

// The next frame's length; nullopt at the clean end of the stream.
IoResult<std::optional<std::uint32_t>> read_length(SecureReader &reader) {
    std::uint8_t header[4];
    std::size_t have = 0;
    while (have < 4) {
        auto n = reader.stream.read_some(std::span(header + have, 4 - have));
        if (!n)
            return std::unexpected(n.error());
        // A stream that ends before a whole length, even inside it, ends the conversation.
        if (*n == 0)
            return std::optional<std::uint32_t>();
        have += *n;
    }
    std::uint32_t length = (std::uint32_t(header[0]) << 24) | (std::uint32_t(header[1]) << 16) |
                           (std::uint32_t(header[2]) << 8) | std::uint32_t(header[3]);
    if (length < min_frame_length || length > max_frame_length)
        return invalid_data_error(frame_invalid_text);
    return std::optional<std::uint32_t>(length);
}

// Reads and opens one frame of `length` bytes in `buffer`; the plaintext is its first length − 16
// bytes. On failure the buffer holds nothing that may be served.
IoResult<void> open_frame(SecureReader &reader, std::span<std::uint8_t> buffer) {
    if (auto read = reader.stream.read_exact(buffer); !read)
        return std::unexpected(read.error());
    if (!reader.cipher.open_in_place(reader.frame_counter, buffer))
        return invalid_data_error(frame_tampered_text);
    ++reader.frame_counter;
    return {};
}

} // namespace

IoResult<std::size_t> secure_read(SecureReader &reader, std::span<std::uint8_t> dest) {
    if (dest.empty())
        return 0;
    while (reader.pos >= reader.plaintext.size()) {
        reader.plaintext.clear();
        reader.pos = 0;
        auto length = read_length(reader);
        if (!length)
            return std::unexpected(length.error());
        if (!*length)
            return 0;
        std::uint32_t l = **length;
        // A destination that holds a whole frame gets it opened in place, without a copy.
        if (dest.size() >= l) {
            if (auto opened = open_frame(reader, dest.first(l)); !opened)
                return std::unexpected(opened.error());
            if (l == aead_tag_size)
                continue;
            return l - aead_tag_size;
        }
        reader.plaintext.resize(l);
        if (auto opened = open_frame(reader, reader.plaintext); !opened) {
            // Nothing of a frame that failed to open is ever served.
            reader.plaintext.clear();
            return std::unexpected(opened.error());
        }
        reader.plaintext.resize(l - aead_tag_size);
    }
    std::size_t n = std::min(reader.plaintext.size() - reader.pos, dest.size());
    std::memcpy(dest.data(), reader.plaintext.data() + reader.pos, n);
    reader.pos += n;
    return n;
}

} // namespace orvi
