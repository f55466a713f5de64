#pragma once
// The share blob's cipher: AES-256-GCM with a 32-byte key, the record's 12-byte nonce (four zero
// bytes, then the record number as a 64-bit big-endian number) and the record's additional data.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace orvi {

inline constexpr std::size_t share_tag_size = 16;

class ShareCipher {
public:
    ShareCipher();
    ShareCipher(ShareCipher&&) noexcept;
    ShareCipher& operator=(ShareCipher&&) noexcept;
    ShareCipher(const ShareCipher&) = delete;
    ShareCipher& operator=(const ShareCipher&) = delete;
    ~ShareCipher();

    // Encrypts `data` in place and writes the 16-byte tag to `tag`. False when the cipher fails.
    bool seal(std::uint64_t record, std::span<const std::uint8_t> aad, std::span<std::uint8_t> data,
              std::uint8_t* tag);
    // Decrypts `sealed` (ciphertext, then the tag) in place; on success its first size − 16 bytes are
    // the plaintext. False for a wrong tag, or a record shorter than the tag.
    bool open(std::uint64_t record, std::span<const std::uint8_t> aad, std::span<std::uint8_t> sealed);

    // A second cipher under the same key, for another thread; "key" when it cannot be made.
    std::expected<ShareCipher, std::string> copy() const;

private:
    friend std::expected<ShareCipher, std::string> make_share_cipher(std::span<const std::uint8_t> key);
    struct Contexts;
    std::unique_ptr<Contexts> m_ctx;
};

// Exactly 32 bytes of key; "key" when the cipher cannot be set up.
std::expected<ShareCipher, std::string> make_share_cipher(std::span<const std::uint8_t> key);

// `count` copies of the cipher, one for each thread that seals or opens records; "key" on failure.
std::expected<std::vector<ShareCipher>, std::string> share_cipher_copies(const ShareCipher& cipher,
                                                                         std::size_t count);

} // namespace orvi
