/*
 * Encrypts and decrypts the frames of a stream with ChaCha20-Poly1305 through OpenSSL.
 * make_aead_key sets up one cipher context for each direction, and seal and open_in_place then
 * load only a nonce made from the caller's frame counter. Both ends must use the same counter for
 * a frame, and a counter must not be used twice for sealing under one key.
 */
#include "secure/aead_key.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <climits>

namespace orvi {

// One context per direction of use, set up with the key once; each frame only changes the nonce.
struct AeadKey::Contexts {
    // Null until make_aead_key fills them. EVP_CIPHER_CTX_free accepts null, so a setup that stops
    // halfway still cleans up.
    EVP_CIPHER_CTX *seal = nullptr;
    EVP_CIPHER_CTX *open = nullptr;
    unsigned char key[32] = {}; // kept so that another thread can get contexts of its own
    ~Contexts() {
        EVP_CIPHER_CTX_free(seal);
        EVP_CIPHER_CTX_free(open);
        // OPENSSL_cleanse is used because a plain memset before the memory is freed may be
        // optimized away.
        OPENSSL_cleanse(key, sizeof key);
    }
};

// These are defaulted here, where Contexts is complete, as the unique_ptr needs for its deletion.
// A default-built or moved-from key has no contexts, and its operations fail.
AeadKey::AeadKey() = default;
AeadKey::AeadKey(AeadKey &&) noexcept = default;
AeadKey &AeadKey::operator=(AeadKey &&) noexcept = default;
AeadKey::~AeadKey() = default;

namespace {

void nonce_of(std::uint64_t counter, unsigned char nonce[12]) {
    for (int i = 0; i < 4; ++i)
        nonce[i] = 0;
    // Highest byte first: counter 258 (0x0102) puts 1 in nonce[10] and 2 in nonce[11], the rest
    // staying 0.
    for (int i = 0; i < 8; ++i)
        nonce[4 + i] = static_cast<unsigned char>(counter >> (56 - 8 * i));
}

} // namespace

std::expected<AeadKey, std::string> make_aead_key(std::span<const std::uint8_t> key) {
    if (key.size() != 32)
        return std::unexpected("key");
    auto ctx = std::make_unique<AeadKey::Contexts>();
    ctx->seal = EVP_CIPHER_CTX_new();
    ctx->open = EVP_CIPHER_CTX_new();
    if (!ctx->seal || !ctx->open)
        return std::unexpected("key");
    const EVP_CIPHER *cipher = EVP_chacha20_poly1305();
    if (EVP_EncryptInit_ex(ctx->seal, cipher, nullptr, key.data(), nullptr) != 1 ||
        EVP_DecryptInit_ex(ctx->open, cipher, nullptr, key.data(), nullptr) != 1)
        return std::unexpected("key");
    std::copy(key.begin(), key.end(), ctx->key);
    AeadKey out;
    out.m_ctx = std::move(ctx);
    return out;
}

std::expected<AeadKey, std::string> AeadKey::clone() const {
    if (!m_ctx)
        return std::unexpected("key");
    return make_aead_key(std::span<const std::uint8_t>(m_ctx->key, sizeof m_ctx->key));
}

bool AeadKey::seal(std::uint64_t counter, std::span<const std::uint8_t> plain, std::uint8_t *out) {
    // OpenSSL takes lengths as int, hence the upper limit.
    if (!m_ctx || plain.size() > INT_MAX)
        return false;
    unsigned char nonce[12];
    nonce_of(counter, nonce);
    EVP_CIPHER_CTX *ctx = m_ctx->seal;
    int len = 0, tail = 0;
    // Null for the cipher and the key keeps those already set and replaces only the nonce.
    if (EVP_EncryptInit_ex(ctx, nullptr, nullptr, nullptr, nonce) != 1)
        return false;
    if (!plain.empty() &&
        EVP_EncryptUpdate(ctx, out, &len, plain.data(), static_cast<int>(plain.size())) != 1)
        return false;
    if (EVP_EncryptFinal_ex(ctx, out + len, &tail) != 1)
        return false;
    // The tag exists only after the final step. For 100 plain bytes it lands at out + 100, so out
    // needs 116.
    return EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_GET_TAG, aead_tag_size, out + plain.size()) == 1;
}

bool AeadKey::open_in_place(std::uint64_t counter, std::span<std::uint8_t> sealed) {
    if (!m_ctx || sealed.size() < aead_tag_size || sealed.size() > INT_MAX)
        return false;
    std::size_t n = sealed.size() - aead_tag_size;
    unsigned char nonce[12];
    nonce_of(counter, nonce);
    EVP_CIPHER_CTX *ctx = m_ctx->open;
    int len = 0, tail = 0;
    if (EVP_DecryptInit_ex(ctx, nullptr, nullptr, nullptr, nonce) != 1)
        return false;
    // The plaintext overwrites the buffer before the tag is checked, so after a false result its
    // content must not be used.
    if (n > 0 && EVP_DecryptUpdate(ctx, sealed.data(), &len, sealed.data(), static_cast<int>(n)) != 1)
        return false;
    if (EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_SET_TAG, aead_tag_size, sealed.data() + n) != 1)
        return false;
    // The tag set above is compared here; this result decides whether the frame is genuine.
    return EVP_DecryptFinal_ex(ctx, sealed.data() + len, &tail) == 1;
}

} // namespace orvi
