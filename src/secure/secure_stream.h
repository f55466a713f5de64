#pragma once
// The sealed byte stream of a LAN connection: length-prefixed ChaCha20-Poly1305 frames.
//
// Frame: a 32-bit big-endian length L (16 … 65,552) followed by L bytes: the ciphertext of up to
// 65,536 plaintext bytes and its 16-byte tag. The nonce of a frame is its index in its direction,
// so a replayed, dropped or reordered frame fails to open.

#include "secure/aead_key.h"
#include "sys/sockets.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace orvi {

using sys::IoResult;

inline constexpr std::size_t max_frame_plaintext = 65536;
inline constexpr std::uint32_t min_frame_length = aead_tag_size;
inline constexpr std::uint32_t max_frame_length = max_frame_plaintext + aead_tag_size;

inline constexpr const char *frame_invalid_text = "khung dữ liệu không hợp lệ";
inline constexpr const char *frame_tampered_text = "dữ liệu bị sửa đổi hoặc sai khoá";
inline constexpr const char *seal_failed_text = "mã hoá thất bại";

// An error of the kind "invalid data"; its display text is the message alone.
inline std::unexpected<std::string> invalid_data_error(std::string message) {
    return std::unexpected(std::move(message));
}

struct SecureReader {
    AeadKey cipher;
    std::vector<std::uint8_t> plaintext; // the opened plaintext of the current frame
    sys::TcpStream stream;
    std::uint64_t frame_counter = 0;
    std::size_t pos = 0;
};

struct SecureWriter {
    AeadKey cipher;
    std::vector<std::uint8_t> pending; // written, not yet sealed; at most one frame's worth
    sys::TcpStream stream;
    std::uint64_t frame_counter = 0;
    std::vector<std::uint8_t> frame; // the sealed frame being sent, reused
    std::size_t room_start = 0;      // pending bytes before the room that secure_write_room gave
    bool room_open = false;          // a room was given and not yet committed
};

SecureReader make_secure_reader(AeadKey cipher, sys::TcpStream stream);
SecureWriter make_secure_writer(AeadKey cipher, sys::TcpStream stream);

// Buffers the bytes and sends every full 65,536-byte frame that gathers.
IoResult<void> secure_write_all(SecureWriter &writer, std::span<const std::uint8_t> bytes);
IoResult<void> secure_write_all(SecureWriter &writer, std::string_view bytes);
// Room for the next bytes right in the writer's pending frame (1 … 65,536 bytes), sending a full
// frame first; valid until secure_write_commit, which must follow before any other kind of write.
// A room asked for again without a commit between is given anew, the first one left unwritten.
IoResult<std::span<std::uint8_t>> secure_write_room(SecureWriter &writer);
// The first n bytes of the last room hold data: they are written as secure_write_all would write them.
IoResult<void> secure_write_commit(SecureWriter &writer, std::size_t n);
// Seals the first n pending bytes as one frame and sends it.
IoResult<void> flush_sealed(SecureWriter &writer, std::size_t n);
// Flushes everything pending, when anything is.
IoResult<void> flush_pending(SecureWriter &writer);

// At least 1 byte (for a non-empty dest), never from two frames; 0 at the clean end of the stream.
IoResult<std::size_t> secure_read(SecureReader &reader, std::span<std::uint8_t> dest);

} // namespace orvi
