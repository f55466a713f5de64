#include "support/program_slot.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvi::testing {

int ProgramSlot::slot_count() {
    unsigned cores = std::thread::hardware_concurrency();
    return std::max(2, static_cast<int>(cores / 2));
}

ProgramSlot::ProgramSlot() {
    // The slots share the machine between every run, so they sit in /tmp itself, never in the
    // temporary folder a run may have of its own (test.sh gives each run one).
    const std::filesystem::path dir = "/tmp/orvi-program-slots";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    ::chmod(dir.c_str(), 01777); // shared by every user's test runs, like /tmp itself
    int slots = slot_count();
    while (true) {
        int opened = 0;
        for (int i = 0; i < slots; ++i) {
            auto file = dir / ("slot-" + std::to_string(i));
            int fd = ::open(file.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
            if (fd < 0)
                continue;
            ++opened;
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
                m_fd = fd;
                return;
            }
            ::close(fd);
        }
        // Lock files that cannot be opened at all must not block the tests for good.
        if (opened == 0)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

ProgramSlot::~ProgramSlot() {
    if (m_fd >= 0)
        ::close(m_fd); // releases the lock
}

} // namespace orvi::testing
