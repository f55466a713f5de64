#pragma once
// The key exchange at the start of every LAN connection.
//
// Both sides send "ORH1" and a fresh X25519 public key, then derive with HKDF-SHA256 (salt
// "kodu-net-v2", info = label + the two public keys, initiator's first) one key per direction
// ("i2r", "r2i") and four bytes ("sas") shown to both users as a six-digit code.

#include "secure/secure_stream.h"
#include "sys/sockets.h"

#include <array>
#include <cstdint>
#include <string>

namespace orvi {

inline constexpr const char *keygen_failed_text = "keygen";
inline constexpr const char *foreign_hello_text = "máy kia dùng phiên bản Orvi khác";
inline constexpr const char *key_agreement_failed_text = "trao đổi khoá thất bại";

struct SecureChannel {
    SecureReader reader;
    SecureWriter writer;
    std::string verify_code; // "ddd ddd"
};

// Takes the connected socket; on error it has been closed. `initiator` is the side that connected.
IoResult<SecureChannel> lan_handshake(sys::TcpStream stream, bool initiator);

// "{:03} {:03}" of the big-endian value modulo 1,000,000.
std::string verify_code_from(const std::array<std::uint8_t, 4> &sas);

} // namespace orvi
