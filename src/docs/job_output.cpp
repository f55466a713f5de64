/*
 * Gets job outputs onto the disk and reports success only after the sync. A single output is
 * either written here or, if already written by name, synced and checked for size. A job with many
 * outputs hands its open files in turn to four threads, each keeping its own first error until
 * wait() has joined them all.
 */
#include "docs/job_output.h"

#include "sys/files.h"

namespace orvi {

std::expected<std::uint64_t, std::string> write_output_bytes(const std::filesystem::path& path,
                                                             std::string_view bytes) {
    auto file = sys::OutputFile::open(path);
    if (!file)
        return std::unexpected(file.error());
    if (auto written = file->write(bytes); !written)
        return std::unexpected(written.error());
    return file->finish();
}

std::expected<std::uint64_t, std::string> finish_written_output(const std::filesystem::path& path) {
    auto size = sys::sync_written_file(path);
    if (!size)
        return size;
    if (*size == 0)
        return std::unexpected(std::string("file kết quả rỗng"));
    return size;
}

OutputSyncs::OutputSyncs() {
    for (Syncer& syncer : m_syncers) {
        auto channel = make_channel<sys::OpenFile>();
        syncer.files = std::move(channel.sender);
        // The thread keeps using this object and its array slot, so both must stay in place until
        // wait() has joined it.
        syncer.thread = std::thread([this, &syncer, files = std::move(channel.receiver)]() mutable {
            while (true) {
                auto next = files.recv();
                if (next.status == RecvStatus::Closed)
                    return;
                if (!next)
                    continue;
                // After a failure the rest are still closed, and their own failures add nothing.
                auto synced = next.value->sync_and_close();
                if (!synced && syncer.error.empty())
                    syncer.error = synced.error();
                // Given back after a failure too, or failed syncs would use up the room and block
                // add().
                m_room.release();
            }
        });
    }
}

OutputSyncs::~OutputSyncs() {
    (void)wait();
}

void OutputSyncs::add(sys::OpenFile file) {
    // Taken before the send, so queued files and running syncs together stay within the 256.
    m_room.acquire();
    m_syncers[m_next].files.send(std::move(file));
    m_next = (m_next + 1) % m_syncers.size();
}

std::expected<void, std::string> OutputSyncs::wait() {
    for (Syncer& syncer : m_syncers) {
        // Dropping the sender closes the channel, which lets the thread's loop end; without it the
        // join would hang.
        syncer.files = Sender<sys::OpenFile>();
        if (syncer.thread.joinable())
            syncer.thread.join();
    }
    for (const Syncer& syncer : m_syncers)
        if (!syncer.error.empty())
            return std::unexpected(syncer.error);
    return {};
}

} // namespace orvi
