#include "sys/unnamed_file.h"

namespace orvi::sys {

// Windows has no file without a name: a complete part file is renamed (MoveFileExW), as a
// rename never shows a partial file either.
std::expected<UnnamedFile, std::string>
UnnamedFile::create(const std::filesystem::path&,
                    const std::function<std::filesystem::path(std::uint64_t)>& part_name, Hiding) {
    return create_part_file(part_name);
}

CreateResult UnnamedFile::name_new(const std::filesystem::path& path) {
    return name_part_file(path, false);
}

std::expected<void, std::string> UnnamedFile::name_replacing(const std::filesystem::path& path) {
    CreateResult renamed = name_part_file(path, true);
    if (renamed.outcome != CreateOutcome::Created)
        return std::unexpected(renamed.error);
    return {};
}

} // namespace orvi::sys
