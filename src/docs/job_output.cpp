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
    auto channel = make_channel<sys::OpenFile>();
    m_files = std::move(channel.sender);
    m_thread = std::thread([this, files = std::move(channel.receiver)]() mutable {
        while (true) {
            auto next = files.recv();
            if (next.status == RecvStatus::Closed)
                return;
            if (!next)
                continue;
            // After a failure the rest are still closed, and their own failures add nothing.
            auto synced = next.value->sync_and_close();
            if (!synced && m_error.empty())
                m_error = synced.error();
        }
    });
}

OutputSyncs::~OutputSyncs() {
    (void)wait();
}

void OutputSyncs::add(sys::OpenFile file) {
    m_files.send(std::move(file));
}

std::expected<void, std::string> OutputSyncs::wait() {
    m_files = Sender<sys::OpenFile>();
    if (m_thread.joinable())
        m_thread.join();
    if (!m_error.empty())
        return std::unexpected(m_error);
    return {};
}

} // namespace orvi
