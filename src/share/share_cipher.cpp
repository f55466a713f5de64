/*
 * Seals and opens share records in place with OpenSSL's AES-256-GCM. The key is set once into an
 * encrypting and a decrypting context; each record then supplies only its nonce and additional
 * data. A context carries the state of the running operation, so threads must not share a cipher
 * for the same direction and take copies instead. A default-constructed or moved-from cipher has
 * no contexts and refuses to seal, open or copy.
 */
#include "share/share_cipher.h"

#include <openssl/evp.h>

#include <climits>

namespace orvi {

// One context per direction, keyed once; each record only sets its nonce.
struct ShareCipher::Contexts {
    EVP_CIPHER_CTX* seal = nullptr;
    EVP_CIPHER_CTX* open = nullptr;
    // Freeing a null context does nothing, so a half-built pair is released correctly too.
    ~Contexts() {
        EVP_CIPHER_CTX_free(seal);
        EVP_CIPHER_CTX_free(open);
    }
};

// Defaulted here, where Contexts is complete, because the unique_ptr must be able to delete it.
ShareCipher::ShareCipher() = default;
ShareCipher::ShareCipher(ShareCipher&&) noexcept = default;
ShareCipher& ShareCipher::operator=(ShareCipher&&) noexcept = default;
ShareCipher::~ShareCipher() = default;

namespace {

// Record 258 (0x0102) gives ten zero bytes, then 01 02. Sealing two different records under one
// key and number would repeat a nonce, which breaks GCM.
void nonce_of(std::uint64_t record, unsigned char nonce[12]) {
    for (int i = 0; i < 4; ++i)
        nonce[i] = 0;
    for (int i = 0; i < 8; ++i)
        nonce[4 + i] = static_cast<unsigned char>(record >> (56 - 8 * i));
}

} // namespace

std::expected<ShareCipher, std::string> make_share_cipher(std::span<const std::uint8_t> key) {
    // OpenSSL takes the key as a bare pointer and reads 32 bytes from it, so the size is checked
    // first.
    if (key.size() != 32)
        return std::unexpected("key");
    auto ctx = std::make_unique<ShareCipher::Contexts>();
    ctx->seal = EVP_CIPHER_CTX_new();
    ctx->open = EVP_CIPHER_CTX_new();
    if (!ctx->seal || !ctx->open)
        return std::unexpected("key");
    const EVP_CIPHER* cipher = EVP_aes_256_gcm();
    // The default IV length of GCM is the 12 bytes the records use.
    if (EVP_EncryptInit_ex(ctx->seal, cipher, nullptr, key.data(), nullptr) != 1 ||
        EVP_DecryptInit_ex(ctx->open, cipher, nullptr, key.data(), nullptr) != 1)
        return std::unexpected("key");
    ShareCipher out;
    out.m_ctx = std::move(ctx);
    return out;
}

std::expected<ShareCipher, std::string> ShareCipher::copy() const {
    if (!m_ctx)
        return std::unexpected("key");
    auto ctx = std::make_unique<Contexts>();
    ctx->seal = EVP_CIPHER_CTX_new();
    ctx->open = EVP_CIPHER_CTX_new();
    // Copying a context carries over its key setup, so the key itself need not be kept.
    if (!ctx->seal || !ctx->open || EVP_CIPHER_CTX_copy(ctx->seal, m_ctx->seal) != 1 ||
        EVP_CIPHER_CTX_copy(ctx->open, m_ctx->open) != 1)
        return std::unexpected("key");
    ShareCipher out;
    out.m_ctx = std::move(ctx);
    return out;
}

std::expected<std::vector<ShareCipher>, std::string> share_cipher_copies(const ShareCipher& cipher,
                                                                         std::size_t count) {
    std::vector<ShareCipher> ciphers;
    ciphers.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        auto copy = cipher.copy();
        if (!copy)
            return std::unexpected(copy.error());
        ciphers.push_back(std::move(*copy));
    }
    return ciphers;
}

bool ShareCipher::seal(std::uint64_t record, std::span<const std::uint8_t> aad, std::span<std::uint8_t> data,
                       std::uint8_t* tag) {
    // OpenSSL takes lengths as int.
    if (!m_ctx || data.size() > INT_MAX || aad.size() > INT_MAX)
        return false;
    unsigned char nonce[12];
    nonce_of(record, nonce);
    EVP_CIPHER_CTX* ctx = m_ctx->seal;
    int len = 0;
    // Null cipher and key leave those already set in place; only the nonce changes.
    if (EVP_EncryptInit_ex(ctx, nullptr, nullptr, nullptr, nonce) != 1)
        return false;
    // A null output marks the input as additional data, which must come before the record's data.
    if (!aad.empty() && EVP_EncryptUpdate(ctx, nullptr, &len, aad.data(), static_cast<int>(aad.size())) != 1)
        return false;
    if (!data.empty() &&
        EVP_EncryptUpdate(ctx, data.data(), &len, data.data(), static_cast<int>(data.size())) != 1)
        return false;
    int tail = 0;
    // GCM writes no bytes here, but the tag can be read only after this step.
    if (EVP_EncryptFinal_ex(ctx, data.data() + data.size(), &tail) != 1)
        return false;
    return EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, static_cast<int>(share_tag_size), tag) == 1;
}

bool ShareCipher::open(std::uint64_t record, std::span<const std::uint8_t> aad,
                       std::span<std::uint8_t> sealed) {
    if (!m_ctx || sealed.size() < share_tag_size || sealed.size() > INT_MAX || aad.size() > INT_MAX)
        return false;
    unsigned char nonce[12];
    nonce_of(record, nonce);
    EVP_CIPHER_CTX* ctx = m_ctx->open;
    std::size_t n = sealed.size() - share_tag_size;
    int len = 0;
    if (EVP_DecryptInit_ex(ctx, nullptr, nullptr, nullptr, nonce) != 1)
        return false;
    if (!aad.empty() && EVP_DecryptUpdate(ctx, nullptr, &len, aad.data(), static_cast<int>(aad.size())) != 1)
        return false;
    // This overwrites the buffer before the tag is checked, so after a false result its contents
    // must not be used.
    if (n > 0 && EVP_DecryptUpdate(ctx, sealed.data(), &len, sealed.data(), static_cast<int>(n)) != 1)
        return false;
    if (EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, static_cast<int>(share_tag_size), sealed.data() + n) !=
        1)
        return false;
    int tail = 0;
    // The tag comparison happens here, against the tag set just above; even a record of 16 bytes,
    // with n = 0, is checked.
    return EVP_DecryptFinal_ex(ctx, sealed.data() + n, &tail) == 1;
}

} // namespace orvi
