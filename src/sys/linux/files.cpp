#include "sys/files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace orvi::sys {

CreateResult create_new_file(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (errno == EEXIST)
            return {CreateOutcome::Exists, {}};
        return {CreateOutcome::Failed, std::strerror(errno)};
    }
    ::close(fd);
    return {CreateOutcome::Created, {}};
}

} // namespace orvi::sys
