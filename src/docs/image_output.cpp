/*
 * Creates a new file, fills it with bytes and gives it up again if the write fails. Both functions
 * keep the same order: create, guard with PendingOutput, write, then keep().
 */
#include "docs/image_output.h"

#include "docs/output_path.h"
#include "sys/files.h"

#include <cerrno>
#include <system_error>

namespace orvi {

namespace fs = std::filesystem;

std::expected<fs::path, std::string> write_new_output(const fs::path& dir, std::string_view stem,
                                                      std::string_view ext, std::string_view bytes) {
    auto path = create_unique_output(dir, stem, ext);
    if (!path)
        return std::unexpected(path.error());
    // The guard starts only once the file exists; returning before keep() leaves the removal to
    // it.
    PendingOutput pending(*path);
    if (auto written = sys::write_file_synced(*path, bytes); !written)
        return std::unexpected(written.error());
    pending.keep();
    return *path;
}

std::expected<void, std::string> write_new_file(const fs::path& path, std::string_view bytes) {
    // Creation must come before the guard: a file that already existed returns here and is never
    // put under a guard that would remove it.
    sys::CreateResult created = sys::create_new_file(path);
    if (created.outcome == sys::CreateOutcome::Exists)
        return std::unexpected(std::generic_category().message(EEXIST));
    if (created.outcome != sys::CreateOutcome::Created)
        return std::unexpected(created.error);
    PendingOutput pending(path);
    if (auto written = sys::write_file_synced(path, bytes); !written)
        return std::unexpected(written.error());
    pending.keep();
    return {};
}

} // namespace orvi
