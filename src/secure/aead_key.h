#pragma once
// A ChaCha20-Poly1305 key with the nonce layout of the LAN stream: four zero bytes, then the
// frame counter as a 64-bit big-endian number. No additional data.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>

namespace orvi {

inline constexpr std::size_t aead_tag_size = 16;

class AeadKey {
public:
    AeadKey();
    AeadKey(AeadKey &&) noexcept;
    AeadKey &operator=(AeadKey &&) noexcept;
    AeadKey(const AeadKey &) = delete;
    AeadKey &operator=(const AeadKey &) = delete;
    ~AeadKey();

    // Writes the ciphertext of `plain` and then the tag to `out` (plain.size() + 16 bytes);
    // `out` may be the same memory as `plain`. False when the cipher fails.
    bool seal(std::uint64_t counter, std::span<const std::uint8_t> plain, std::uint8_t *out);
    // Opens `sealed` (ciphertext then tag) in place; on success the first size − 16 bytes are
    // the plaintext. False for a wrong tag or a frame shorter than the tag.
    bool open_in_place(std::uint64_t counter, std::span<std::uint8_t> sealed);
    // An independent key object with the same key, for use on another thread (one object's
    // contexts must never be used by two threads at once).
    std::expected<AeadKey, std::string> clone() const;

private:
    friend std::expected<AeadKey, std::string> make_aead_key(std::span<const std::uint8_t> key);
    struct Contexts;
    std::unique_ptr<Contexts> m_ctx;
};

// Exactly 32 bytes of key.
std::expected<AeadKey, std::string> make_aead_key(std::span<const std::uint8_t> key);

} // namespace orvi
