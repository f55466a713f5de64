#pragma once
// A 256-KiB buffer over the receiving half of a secure channel, with bounded line reads.

#include "secure/secure_stream.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace orvi {

inline constexpr std::size_t lan_buffer_size = 262144;

class LineReader {
public:
    explicit LineReader(SecureReader reader);

    // Up to dest.size() bytes; 0 at the end of the stream.
    IoResult<std::size_t> read(std::span<std::uint8_t> dest);
    // The bytes up to and including the first line feed, at most `limit` of them. A line that
    // has no line feed within the limit is an error; at the end of the stream the bytes so far.
    IoResult<std::string> read_line(std::size_t limit);
    // Hands exactly the next `size` bytes of the stream to `sink`, in order, and stops at the
    // first error of either. What the buffer holds goes first (on this thread); frames after it
    // are opened on helper threads, which then call the sink, one call at a time. The stream
    // ending first is connection_closed_text.
    // Up to `limit` of the next bytes where they lie opened in the reader's buffer, valid until the
    // next call; empty at the end of the stream. Saves the copy that read() makes.
    IoResult<std::span<const std::uint8_t>> read_view(std::size_t limit);
    IoResult<void> read_bulk(std::uint64_t size,
                             const std::function<IoResult<void>(std::span<const std::uint8_t>)> &sink);

private:
    IoResult<bool> fill();

    SecureReader m_reader;
    std::vector<std::uint8_t> m_buffer;
    std::size_t m_pos = 0;
    std::size_t m_end = 0;
};

} // namespace orvi
