/*
 * Turns a fresh TCP stream into an encrypted channel. Both ends exchange a hello with a one-time
 * X25519 public key, derive a shared secret, and stretch it with HKDF into one key for each
 * direction and a short verification code. Each derived value is bound to both public keys through
 * the transcript, so ends that saw different keys get different results. Any failed step ends the
 * handshake with an error, and no channel is made.
 */
#include "secure/handshake.h"

#include <fmt/format.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace orvi {

namespace {

// The first four bytes of each hello; a peer that sends others is turned away before any key is
// computed.
constexpr std::uint8_t magic[4] = {'O', 'R', 'H', '1'};
// Both ends must use identical bytes, or their derived keys won't match. The terminating zero is
// left out by sizeof salt - 1.
constexpr const char salt[] = "kodu-net-v2";

struct PkeyFree {
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
struct PkeyCtxFree {
    void operator()(EVP_PKEY_CTX *ctx) const { EVP_PKEY_CTX_free(ctx); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using PkeyCtx = std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree>;

// Makes a new key pair on each call and returns null when OpenSSL fails, which lan_handshake
// checks together with the export of the public key.
Pkey generate_key() {
    PkeyCtx ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_X25519, nullptr));
    EVP_PKEY *key = nullptr;
    if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_keygen(ctx.get(), &key) != 1)
        return nullptr;
    return Pkey(key);
}

// Expects 32 readable bytes at peer_public. A key that OpenSSL rejects, a failed derivation and an
// unexpected length all give nullopt.
std::optional<std::array<std::uint8_t, 32>> shared_secret(EVP_PKEY *own, const std::uint8_t *peer_public) {
    Pkey peer(EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, peer_public, 32));
    if (!peer)
        return std::nullopt;
    PkeyCtx ctx(EVP_PKEY_CTX_new(own, nullptr));
    std::array<std::uint8_t, 32> secret{};
    std::size_t len = secret.size();
    if (!ctx || EVP_PKEY_derive_init(ctx.get()) != 1 ||
        EVP_PKEY_derive_set_peer(ctx.get(), peer.get()) != 1 ||
        EVP_PKEY_derive(ctx.get(), secret.data(), &len) != 1 || len != secret.size())
        return std::nullopt;
    // A low-order peer key gives the all-zero secret, which anyone can compute.
    if (std::all_of(secret.begin(), secret.end(), [](std::uint8_t b) { return b == 0; }))
        return std::nullopt;
    return secret;
}

// HKDF-SHA256 extract (salt, ikm) and expand with `info` to `out`.
bool hkdf(std::span<const std::uint8_t> ikm, std::span<const std::uint8_t> info,
          std::span<std::uint8_t> out) {
    EVP_KDF *kdf = EVP_KDF_fetch(nullptr, "HKDF", nullptr);
    if (!kdf)
        return false;
    EVP_KDF_CTX *ctx = EVP_KDF_CTX_new(kdf);
    // The context holds its own reference to the algorithm, so this one can be released at once,
    // also when the context is null.
    EVP_KDF_free(kdf);
    if (!ctx)
        return false;
    char digest[] = "SHA256";
    // The array stores pointers, not copies, so the inputs must live until EVP_KDF_derive returns.
    // The casts are there because the constructors take non-const pointers; a length of 0 for the
    // digest name means it is measured as a C string.
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, const_cast<std::uint8_t *>(ikm.data()),
                                          ikm.size()),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, const_cast<char *>(salt), sizeof salt - 1),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, const_cast<std::uint8_t *>(info.data()),
                                          info.size()),
        OSSL_PARAM_construct_end(),
    };
    bool ok = EVP_KDF_derive(ctx, out.data(), out.size(), params) == 1;
    EVP_KDF_CTX_free(ctx);
    return ok;
}

bool expand(std::span<const std::uint8_t> secret, const char label[4],
            std::span<const std::uint8_t> transcript, std::span<std::uint8_t> out) {
    // Takes the three letters of the label without its terminator; with the 64-byte transcript the
    // info is 67 bytes. The label alone makes the outputs differ, since secret and transcript stay
    // the same.
    std::vector<std::uint8_t> info(label, label + 3);
    info.insert(info.end(), transcript.begin(), transcript.end());
    return hkdf(secret, info, out);
}

} // namespace

std::string verify_code_from(const std::array<std::uint8_t, 4> &sas) {
    // Reads the four bytes as a big-endian number and keeps the last six decimal digits. Bytes 00
    // 0F 42 41 are 1000001, which leaves 1 and prints as "000 001"; the zero padding keeps both
    // groups three digits wide.
    std::uint32_t value = (std::uint32_t(sas[0]) << 24) | (std::uint32_t(sas[1]) << 16) |
                          (std::uint32_t(sas[2]) << 8) | std::uint32_t(sas[3]);
    std::uint32_t n = value % 1'000'000u;
    return fmt::format("{:03} {:03}", n / 1000, n % 1000);
}

IoResult<SecureChannel> lan_handshake(sys::TcpStream stream, bool initiator) {
    Pkey own = generate_key();
    std::uint8_t hello[36];
    std::memcpy(hello, magic, 4);
    std::size_t public_len = 32;
    if (!own || EVP_PKEY_get_raw_public_key(own.get(), hello + 4, &public_len) != 1 || public_len != 32)
        return std::unexpected(keygen_failed_text);

    // Each end sends before it reads, so neither waits for the other to begin.
    if (auto sent = stream.write_all(hello); !sent)
        return std::unexpected(sent.error());
    std::uint8_t theirs[36];
    if (auto got = stream.read_exact(theirs); !got)
        return std::unexpected(got.error());
    if (std::memcmp(theirs, magic, 4) != 0)
        return invalid_data_error(foreign_hello_text);

    // The initiator's public key comes first at both ends, whoever computes it, so the 64 bytes
    // are identical. Two ends that both passed the same role would order them differently and end
    // up with different keys.
    std::array<std::uint8_t, 64> transcript;
    const std::uint8_t *first = initiator ? hello + 4 : theirs + 4;
    const std::uint8_t *second = initiator ? theirs + 4 : hello + 4;
    std::memcpy(transcript.data(), first, 32);
    std::memcpy(transcript.data() + 32, second, 32);

    auto secret = shared_secret(own.get(), theirs + 4);
    if (!secret)
        return invalid_data_error(key_agreement_failed_text);

    std::array<std::uint8_t, 32> i2r, r2i;
    std::array<std::uint8_t, 4> sas;
    if (!expand(*secret, "i2r", transcript, i2r) || !expand(*secret, "r2i", transcript, r2i) ||
        !expand(*secret, "sas", transcript, sas))
        return invalid_data_error(key_agreement_failed_text);

    // The initiator seals with i2r and opens with r2i, and the other end does the reverse.
    // Separate keys let both directions count their frames independently without using a nonce
    // twice under one key.
    auto seal_key = make_aead_key(initiator ? i2r : r2i);
    auto open_key = make_aead_key(initiator ? r2i : i2r);
    if (!seal_key || !open_key)
        return invalid_data_error(key_agreement_failed_text);

    // The reader and the writer each own a handle to the connection. The duplicate must be made
    // before the original is moved into the writer.
    auto duplicate = stream.duplicate();
    if (!duplicate)
        return std::unexpected(duplicate.error());
    return SecureChannel{make_secure_reader(std::move(*open_key), std::move(*duplicate)),
                         make_secure_writer(std::move(*seal_key), std::move(stream)), verify_code_from(sas)};
}

} // namespace orvi
