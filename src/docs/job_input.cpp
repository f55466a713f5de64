/*
 * Wraps the sys file checks for jobs: one function returns the contents, the other only a verdict,
 * and both turn a refusal into the same kind of display text naming the file.
 */
#include "docs/job_input.h"

#include "base/fs_path.h"
#include "sys/files.h"

#include <fmt/format.h>

namespace orvi {

std::string unreadable_text(const std::filesystem::path& path, std::string_view reason) {
    return fmt::format("Không đọc được {}: {}", path_to_utf8(path), reason);
}

std::string failure_of_file(const std::filesystem::path& path, std::string_view text) {
    return fmt::format("{}: {}", path_to_utf8(path), text);
}

std::expected<std::shared_ptr<const std::string>, std::string>
read_job_input(const std::filesystem::path& path, std::uint64_t max_bytes) {
    sys::InputResult read = sys::read_input_file(path, max_bytes);
    if (read.outcome != sys::InputOutcome::Read)
        return std::unexpected(unreadable_text(path, sys::input_failure_reason(read)));
    try {
        return std::make_shared<const std::string>(std::move(read.bytes));
    } catch (const std::bad_alloc&) {
        // Running out of memory here is reported like a file over the limit, so the job fails with
        // a text instead of an exception.
        return std::unexpected(unreadable_text(path, sys::input_failure_reason({sys::InputOutcome::TooLarge, {}, {}})));
    }
}

std::expected<void, std::string> check_job_input(const std::filesystem::path& path, std::uint64_t max_bytes) {
    sys::InputResult checked = sys::check_input_file(path, max_bytes);
    // Read is the success value here too, though only the verdict is passed on.
    if (checked.outcome != sys::InputOutcome::Read)
        return std::unexpected(unreadable_text(path, sys::input_failure_reason(checked)));
    return {};
}

} // namespace orvi
