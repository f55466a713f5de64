/*
 * Serves lines, raw bytes and bulk data from one secure stream through a single buffer. The unread
 * bytes lie between `m_pos` and `m_end`, and each method uses them before asking the stream for
 * more, so the calls can be mixed freely without losing or reordering bytes.
 */
#include "net/line_reader.h"

#include "secure/open_pipeline.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>

namespace orvi {

LineReader::LineReader(SecureReader reader) : m_reader(std::move(reader)), m_buffer(lan_buffer_size) {}

IoResult<bool> LineReader::fill() {
    // Overwrites the buffer from the start, so it may be called only when `m_pos` equals `m_end`.
    // A failed read leaves both as they were.
    auto n = secure_read(m_reader, m_buffer);
    if (!n)
        return std::unexpected(n.error());
    m_pos = 0;
    m_end = *n;
    return *n > 0;
}

IoResult<std::size_t> LineReader::read(std::span<std::uint8_t> dest) {
    if (dest.empty())
        return 0;
    if (m_pos == m_end) {
        // A read that can take a whole frame skips the buffer: the frame opens in place there.
        if (dest.size() >= max_frame_length)
            return secure_read(m_reader, dest);
        auto more = fill();
        if (!more)
            return std::unexpected(more.error());
        if (!*more)
            return 0;
    }
    // May return fewer bytes than asked for, since it does not refill to complete a request.
    std::size_t n = std::min(dest.size(), m_end - m_pos);
    std::memcpy(dest.data(), m_buffer.data() + m_pos, n);
    m_pos += n;
    return n;
}

IoResult<std::span<const std::uint8_t>> LineReader::read_view(std::size_t limit) {
    if (limit == 0)
        return std::span<const std::uint8_t>();
    if (m_pos == m_end) {
        auto more = fill();
        if (!more)
            return std::unexpected(more.error());
        if (!*more)
            return std::span<const std::uint8_t>();
    }
    // The view points into the buffer, so the next refill overwrites it; the bytes count as
    // consumed already.
    std::size_t n = std::min(limit, m_end - m_pos);
    auto view = std::span<const std::uint8_t>(m_buffer.data() + m_pos, n);
    m_pos += n;
    return view;
}

IoResult<void> LineReader::read_bulk(std::uint64_t size,
                                     const std::function<IoResult<void>(std::span<const std::uint8_t>)> &sink) {
    // With 300 bytes buffered and a size of 1000, the sink gets those 300 here and the remaining
    // 700 below. Whenever something remains, the buffer is empty, so reading on from the stream
    // keeps the order.
    if (size > 0 && m_pos < m_end) {
        std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size, m_end - m_pos));
        auto buffered = std::span<const std::uint8_t>(m_buffer.data() + m_pos, n);
        m_pos += n;
        size -= n;
        if (auto ok = sink(buffered); !ok)
            return ok;
    }
    if (size == 0)
        return {};
    return open_bulk(m_reader, size, sink);
}

IoResult<std::string> LineReader::read_line(std::size_t limit) {
    std::string line;
    while (line.size() < limit) {
        if (m_pos == m_end) {
            auto more = fill();
            if (!more)
                return std::unexpected(more.error());
            // The stream ended: the caller gets a text without a line feed, possibly empty, and
            // must tell it from a full line.
            if (!*more)
                return line;
        }
        // The search stops at the limit as well as the buffered end. With a limit of 10, a line
        // feed as the tenth byte is accepted, but ten bytes without one are an error.
        std::size_t room = std::min(limit - line.size(), m_end - m_pos);
        const auto *start = m_buffer.data() + m_pos;
        const auto *feed = static_cast<const std::uint8_t *>(std::memchr(start, '\n', room));
        std::size_t take = feed ? static_cast<std::size_t>(feed - start) + 1 : room;
        line.append(reinterpret_cast<const char *>(start), take);
        m_pos += take;
        if (feed)
            return line;
    }
    // Without this, the rest of an over-long line would be taken for what follows it.
    return invalid_data_error(fmt::format("line longer than {} bytes", limit));
}

} // namespace orvi
