#include "docs/job_input.h"

#include "base/fs_path.h"
#include "sys/files.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>

namespace orvi {

namespace {

constexpr std::string_view not_regular_reason = "không phải là file thường (thư mục, FIFO hay thiết bị)";
constexpr std::string_view too_large_reason = "file quá lớn để đọc vào bộ nhớ";

std::string reason_of(const sys::InputResult& result) {
    switch (result.outcome) {
    case sys::InputOutcome::Missing:
        return std::strerror(ENOENT);
    case sys::InputOutcome::NotRegular:
        return std::string(not_regular_reason);
    case sys::InputOutcome::TooLarge:
        return std::string(too_large_reason);
    case sys::InputOutcome::Failed:
    case sys::InputOutcome::Read:
        break;
    }
    return result.error;
}

} // namespace

std::string unreadable_text(const std::filesystem::path& path, std::string_view reason) {
    return fmt::format("Không đọc được {}: {}", path_to_utf8(path), reason);
}

std::expected<std::shared_ptr<const std::string>, std::string>
read_job_input(const std::filesystem::path& path, std::uint64_t max_bytes) {
    sys::InputResult read = sys::read_input_file(path, max_bytes);
    if (read.outcome != sys::InputOutcome::Read)
        return std::unexpected(unreadable_text(path, reason_of(read)));
    try {
        return std::make_shared<const std::string>(std::move(read.bytes));
    } catch (const std::bad_alloc&) {
        return std::unexpected(unreadable_text(path, too_large_reason));
    }
}

std::expected<void, std::string> check_job_input(const std::filesystem::path& path, std::uint64_t max_bytes) {
    sys::InputResult checked = sys::check_input_file(path, max_bytes);
    if (checked.outcome != sys::InputOutcome::Read)
        return std::unexpected(unreadable_text(path, reason_of(checked)));
    return {};
}

} // namespace orvi
