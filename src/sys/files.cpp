#include "sys/files.h"

#include "sys/input_reading.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace orvi::sys {

std::expected<std::filesystem::path, std::string>
create_first_free(const std::function<std::filesystem::path(std::uint64_t)>& candidate, NewEntry kind) {
    for (std::uint64_t n = 0; n < max_free_name_tries; ++n) {
        std::filesystem::path path = candidate(n);
        if (kind == NewEntry::Folder) {
            // mkdir fails on any existing name, a dangling link included.
            std::error_code ec;
            if (std::filesystem::create_directory(path, ec))
                return path;
            if (ec && ec != std::errc::file_exists)
                return std::unexpected(ec.message());
            continue;
        }
        auto created = create_new_file(path);
        if (created.outcome == CreateOutcome::Created)
            return path;
        if (created.outcome == CreateOutcome::Failed)
            return std::unexpected(created.error);
    }
    return std::unexpected(std::string(no_free_name_text));
}

InputResult detail::read_opened_input(std::uint64_t size, std::uint64_t max_bytes,
                                      const ReadSomeBytes& read_some) {
    std::string bytes;
    try {
        // No zero-fill: every byte is read over at once.
        bytes.resize_and_overwrite(static_cast<std::size_t>(size), [](char*, std::size_t n) { return n; });
    } catch (const std::bad_alloc&) {
        return {InputOutcome::TooLarge, {}, {}};
    } catch (const std::length_error&) {
        return {InputOutcome::TooLarge, {}, {}};
    }
    std::size_t done = 0;
    while (true) {
        if (done == bytes.size()) {
            // The file may have grown since its size was taken; read on in blocks, within the limit.
            if (bytes.size() >= max_bytes) {
                // The buffer is full at the limit, so one extra byte tells a file of exactly
                // max_bytes from a longer one.
                char probe;
                auto more = read_some(&probe, 1);
                if (!more)
                    return {InputOutcome::Failed, {}, more.error()};
                if (*more > 0)
                    return {InputOutcome::TooLarge, {}, {}};
                break;
            }
            try {
                // With size 10 and max_bytes 100 the buffer grows to 100, not 65546; the next read
                // returns 0 and ends the loop.
                bytes.resize(std::min<std::uint64_t>(max_bytes, bytes.size() + 65536));
            } catch (const std::bad_alloc&) {
                return {InputOutcome::TooLarge, {}, {}};
            }
        }
        auto n = read_some(bytes.data() + done, bytes.size() - done);
        if (!n)
            return {InputOutcome::Failed, {}, n.error()};
        if (*n == 0)
            break;
        done += *n;
    }
    // Cuts off the part no read filled: the rest of a growth block, or the missing end of a file
    // that shrank.
    bytes.resize(done);
    return {InputOutcome::Read, std::move(bytes), {}};
}

std::string input_failure_reason(const InputResult& result) {
    switch (result.outcome) {
    case InputOutcome::Missing:
        return std::strerror(ENOENT);
    case InputOutcome::NotRegular:
        return "không phải là file thường (thư mục, FIFO hay thiết bị)";
    case InputOutcome::TooLarge:
        return "file quá lớn để đọc vào bộ nhớ";
    case InputOutcome::Failed:
    case InputOutcome::Read:
        break;
    }
    return result.error;
}

// Small writes are gathered into blocks; the system calls are in each platform's file.
std::expected<void, std::string> OutputFile::drain() {
    auto written = write_all(m_pending);
    // Cleared even after a failed write, so a later drain cannot send the same bytes twice.
    m_pending.clear();
    return written;
}

std::expected<void, std::string> OutputFile::write(std::string_view bytes) {
    constexpr std::size_t block = 1 << 18;
    // Checked before the handle, so an earlier failure is reported rather than the closed-file
    // error.
    if (!m_error.empty())
        return std::unexpected(m_error);
    if (m_handle < 0)
        return std::unexpected(m_error = closed_error());
    if (m_pending.size() + bytes.size() < block) {
        m_pending.append(bytes);
        return {};
    }
    // A large block goes to the system as it is, after what was gathered before it.
    if (auto drained = drain(); !drained)
        return drained;
    // With 200000 bytes gathered and 100000 new ones, the sum passes 262144: the old bytes are
    // drained and the new ones start the next block.
    if (bytes.size() < block) {
        m_pending.append(bytes);
        return {};
    }
    return write_all(bytes);
}

std::expected<OutputFile::Unsynced, std::string> OutputFile::finish_unsynced() {
    if (!m_error.empty())
        return std::unexpected(m_error);
    if (m_handle < 0)
        return std::unexpected(m_error = closed_error());
    if (auto completed = complete(); !completed)
        return std::unexpected(completed.error());
    start_writeback();
    return Unsynced{OpenFile(std::exchange(m_handle, -1)), m_written};
}

std::expected<std::uint64_t, std::string> OutputFile::finish() {
    auto unsynced = finish_unsynced();
    if (!unsynced)
        return std::unexpected(unsynced.error());
    if (auto synced = unsynced->file.sync_and_close(); !synced)
        return std::unexpected(m_error = synced.error());
    return unsynced->size;
}

} // namespace orvi::sys
