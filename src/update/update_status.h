#pragma once
// The shared state of the self-update: the status the checker reports and the user's request for
// a check.

#include "sys/update_files.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <variant>

namespace orvi {

namespace update_state {
struct Waiting {};
struct Checking {};
struct UpToDate {};
struct Downloading {
    std::string version;
    std::uint8_t percent = 0;
};
struct Ready {
    std::string version;
    std::string notes; // already cut to what the row shows
    std::filesystem::path installer;
    // The installer held open since its hash matched; what "Cập nhật ngay" starts.
    std::shared_ptr<const sys::InstallerFile> file;
};
struct Installing {};
struct Failed {
    std::string message;
};
} // namespace update_state

using UpdateStatus = std::variant<update_state::Waiting, update_state::Checking, update_state::UpToDate,
                                  update_state::Downloading, update_state::Ready, update_state::Installing,
                                  update_state::Failed>;

struct UpdateShared {
    UpdateStatus status = update_state::Waiting{};
    bool check_requested = false;
};

} // namespace orvi
