/*
 * Moves file data between a caller and one helper thread per object by circulating a fixed set of
 * buffers through two channels, full ones one way and used ones back. When reading, the helper
 * fills a free buffer and sends it, and next() returns the previous buffer before it takes
 * another. When writing, the caller alternates buffer() and submit() while the helper writes each
 * chunk and hands its buffer back. No buffer is added later, so the faster side waits instead of
 * memory growing. A closed channel is the stop signal; a writer's caller ends with finish() to
 * learn the outcome.
 */
#include "net/file_pipe.h"

#include <cerrno>
#include <fstream>
#include <system_error>

namespace orvi {

namespace {

constexpr int buffer_count = 2;

// A stream can fail without setting errno; EIO then stands in, so that a failure never carries the
// text for success. Callers zero errno just before the stream operation to keep a stale value out.
std::string os_message() {
    return std::system_category().message(errno ? errno : EIO);
}

} // namespace

FileReadAhead::FileReadAhead(const std::filesystem::path &path, std::uint64_t size, std::size_t buffer_size) {
    auto full = make_channel<FileChunk>();
    auto free = make_channel<FileChunk>();
    for (int i = 0; i < buffer_count; ++i)
        free.sender.send(FileChunk{std::vector<std::uint8_t>(buffer_size), 0, {}});
    m_full = std::move(full.receiver);
    m_free = std::move(free.sender);
    m_thread =
        std::thread([path, size, out = std::move(full.sender), in = std::move(free.receiver)]() mutable {
            errno = 0;
            std::ifstream file(path, std::ios::binary);
            if (!file) {
                out.send(FileChunk{{}, 0, os_message()});
                return;
            }
            std::uint64_t remaining = size;
            while (remaining > 0) {
                auto slot = in.recv();
                if (!slot)
                    return; // the reader is gone
                FileChunk chunk = std::move(*slot.value);
                // With 600,000 bytes remaining and buffers of 262,144, the reads ask for 262,144,
                // 262,144 and 75,712 bytes.
                std::size_t want =
                    static_cast<std::size_t>(std::min<std::uint64_t>(remaining, chunk.bytes.size()));
                errno = 0;
                file.read(reinterpret_cast<char *>(chunk.bytes.data()), static_cast<std::streamsize>(want));
                chunk.size = static_cast<std::size_t>(file.gcount());
                // A short read at end of file only means the file is shorter than `size`: its
                // bytes are still delivered and the loop ends. A short read without eof is a
                // failure.
                if (chunk.size < want && !file.eof()) {
                    out.send(FileChunk{{}, 0, os_message()});
                    return;
                }
                remaining -= chunk.size;
                bool ended = chunk.size < want;
                if (chunk.size > 0 && !out.send(std::move(chunk)))
                    return;
                if (ended)
                    break;
            }
            // An empty chunk without an error marks the end, and next() passes it on as an empty
            // span. With `size` 0 it is the first chunk sent, though the file must still open.
            out.send(FileChunk{}); // the end
        });
}

FileReadAhead::~FileReadAhead() {
    // Dropping both ends lets the helper finish whatever it waits for.
    m_full = Receiver<FileChunk>();
    m_free = Sender<FileChunk>();
    // Joining has to come after both ends are dropped, or it could wait forever for a helper
    // blocked on a channel.
    if (m_thread.joinable())
        m_thread.join();
}

sys::IoResult<std::span<const std::uint8_t>> FileReadAhead::next() {
    // The span given out last time points into m_current, so its buffer may go back for refilling
    // only now.
    if (m_holding) {
        m_free.send(std::move(m_current));
        m_holding = false;
    }
    auto got = m_full.recv();
    // The helper has ended and left nothing queued, so calls after the end keep returning an empty
    // span.
    if (!got)
        return std::span<const std::uint8_t>();
    m_current = std::move(*got.value);
    if (!m_current.error.empty())
        return std::unexpected(m_current.error);
    m_holding = true;
    return std::span<const std::uint8_t>(m_current.bytes.data(), m_current.size);
}

FileWriteBehind::FileWriteBehind(const std::filesystem::path &path, std::size_t buffer_size) {
    auto full = make_channel<FileChunk>();
    auto free = make_channel<FileChunk>();
    auto result = make_channel<std::string>();
    for (int i = 0; i < buffer_count; ++i)
        free.sender.send(FileChunk{std::vector<std::uint8_t>(buffer_size), 0, {}});
    m_full = std::move(full.sender);
    m_free = std::move(free.receiver);
    m_result = std::move(result.receiver);
    m_thread = std::thread([path, in = std::move(full.receiver), out = std::move(free.sender),
                            done = std::move(result.sender)]() mutable {
        errno = 0;
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        // The constructor cannot report a failed open. The caller learns of it from buffer(), once
        // no free buffer arrives, or from finish().
        if (!file) {
            done.send(os_message());
            return;
        }
        while (true) {
            auto got = in.recv();
            if (!got)
                break; // everything submitted has been written
            FileChunk chunk = std::move(*got.value);
            errno = 0;
            file.write(reinterpret_cast<const char *>(chunk.bytes.data()),
                       static_cast<std::streamsize>(chunk.size));
            if (!file) {
                done.send(os_message());
                return;
            }
            out.send(std::move(chunk));
        }
        errno = 0;
        // Closing flushes what the stream still holds, so a full disk may show only here. An empty
        // result string means success.
        file.close();
        done.send(file ? std::string() : os_message());
    });
}

// Without finish(), chunks already queued are still written before the join, but their outcome
// goes unread.
FileWriteBehind::~FileWriteBehind() {
    m_full = Sender<FileChunk>();
    m_free = Receiver<FileChunk>();
    if (m_thread.joinable())
        m_thread.join();
}

sys::IoResult<std::span<std::uint8_t>> FileWriteBehind::buffer() {
    // Calling buffer() again without submit() gives the same buffer.
    if (!m_holding) {
        auto got = m_free.recv();
        if (!got) {
            // The writer stopped: it left its error.
            auto result = m_result.recv();
            return std::unexpected(result ? *result.value : std::string("write"));
        }
        m_current = std::move(*got.value);
        m_holding = true;
    }
    return std::span<std::uint8_t>(m_current.bytes);
}

// Needs a successful buffer() call first and n no larger than that span, because the helper writes
// n bytes without checking. A stopped helper is noticed at the next buffer() or finish().
void FileWriteBehind::submit(std::size_t n) {
    m_current.size = n;
    m_holding = false;
    m_full.send(std::move(m_current));
}

sys::IoResult<void> FileWriteBehind::finish() {
    // Closing this channel ends the helper's loop; waiting for the result first would never
    // return.
    m_full = Sender<FileChunk>();
    auto result = m_result.recv();
    if (m_thread.joinable())
        m_thread.join();
    // The result is sent once. If buffer() has already taken it, this fallback text is returned.
    if (!result)
        return std::unexpected(std::string("write"));
    if (!result.value->empty())
        return std::unexpected(*result.value);
    return {};
}

} // namespace orvi
