#include "sys/single_instance.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace orvi::sys {

bool claim_single_instance() {
    std::filesystem::path folder;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
        folder = runtime;
    else
        folder = std::filesystem::temp_directory_path();
    std::string path = (folder / ("orvi-island-" + std::to_string(getuid()) + ".lock")).string();
    // The descriptor is deliberately never closed: the advisory lock lives exactly as long as
    // the process, and the kernel drops it when the process ends however it ends.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return true;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return true;
    bool taken = errno == EWOULDBLOCK;
    ::close(fd);
    return !taken;
}

} // namespace orvi::sys
