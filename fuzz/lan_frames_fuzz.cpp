// Feeds a peer's byte stream to the frame reader and the line reader behind it.
//
// The input is a script of chunks: one op byte, a 16-bit big-endian length, then that many bytes.
// Op 0 seals the bytes as a proper frame (with the reader's key and the next counter), op 1 sends
// them raw, any other op seals them and flips one bit of the sealed frame. This lets the fuzzer
// reach the plaintext side instead of stopping at the first tag.

#include "net/lan_lines.h"
#include "net/line_reader.h"
#include "secure/secure_stream.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace orvi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size > 100000)
        return 0; // everything must fit the socket buffer, as nobody reads while the script is written
    auto ends = sys::stream_pair_for_testing();
    if (!ends)
        return 0;
    std::uint8_t key_bytes[32] = {7};
    auto seal_key = make_aead_key(key_bytes);
    auto open_key = make_aead_key(key_bytes);
    if (!seal_key || !open_key)
        return 0;
    SecureWriter writer = make_secure_writer(std::move(*seal_key), std::move(ends->first));

    std::size_t at = 0;
    while (at + 3 <= size) {
        std::uint8_t op = data[at];
        std::size_t len = (std::size_t(data[at + 1]) << 8) | data[at + 2];
        at += 3;
        len = std::min(len, size - at);
        std::span<const std::uint8_t> bytes(data + at, len);
        at += len;
        if (op == 1) {
            (void)writer.stream.write_all(bytes);
            continue;
        }
        std::vector<std::uint8_t> sealed(4 + len + aead_tag_size);
        std::uint32_t l = static_cast<std::uint32_t>(len + aead_tag_size);
        sealed[0] = std::uint8_t(l >> 24), sealed[1] = std::uint8_t(l >> 16),
        sealed[2] = std::uint8_t(l >> 8), sealed[3] = std::uint8_t(l);
        writer.cipher.seal(writer.frame_counter++, bytes, sealed.data() + 4);
        if (op > 1)
            sealed[4 + (op * 31u) % (len + aead_tag_size)] ^= std::uint8_t(1u << (op % 8));
        (void)writer.stream.write_all(sealed);
    }
    writer = SecureWriter{};

    // The receiver's way: a Hello line, then entries and their bytes.
    LineReader reader(make_secure_reader(std::move(*open_key), std::move(ends->second)));
    auto line = reader.read_line(max_line_bytes);
    if (!line)
        return 0;
    (void)parse_hello(*line);
    std::vector<std::uint8_t> buffer(4096);
    for (int i = 0; i < 64; ++i) {
        auto entry_line = reader.read_line(max_line_bytes);
        if (!entry_line || entry_line->empty())
            return 0;
        auto entry = parse_entry(*entry_line);
        std::size_t want =
            entry ? static_cast<std::size_t>(std::min<std::uint64_t>(entry->size, buffer.size())) : 17;
        auto got = reader.read(std::span(buffer).first(want));
        if (!got || *got == 0)
            return 0;
    }
    return 0;
}
