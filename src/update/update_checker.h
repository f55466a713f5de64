#pragma once
// The self-update's background thread: a signed manifest fetched 15 s after start and then every
// 6 hours (or at once on request); a newer, validly signed version downloaded, checked and reported
// ready.

#include "base/repaint.h"
#include "base/shared.h"
#include "update/update_http.h"
#include "update/update_status.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

namespace orvi {

// Where the checker looks and what it trusts.
struct UpdateSource {
    std::string manifest_url;
    std::string public_key;            // 43 base64url characters
    bool any_download_address = false; // ORVI_UPDATE_URL is present: http downloads are allowed
    HttpLimits limits;
    // The folder of the downloads (created and checked on each call); the error is the system's.
    std::function<std::expected<std::filesystem::path, std::string>()> download_dir;
};

// The built-in manifest address and key, ORVI_UPDATE_URL in place of the address when it is set
// and valid Unicode, and the user's private update folder.
UpdateSource update_source_from_environment();

// Locks, replaces the status, unlocks, asks for a repaint.
void set_update_status(const Shared<UpdateShared>& shared, UpdateStatus status, const RepaintHandle& ctx);

// One check: from Checking to UpToDate, Failed or Ready (through Downloading).
void check_for_update(const Shared<UpdateShared>& shared, const RepaintHandle& ctx,
                      const UpdateSource& source);

// The thread body: never returns.
void update_checker(Shared<UpdateShared> shared, RepaintHandle ctx);

struct UpdateWaitsForTesting {
    std::chrono::milliseconds first{15'000};
    std::chrono::milliseconds tick{1'000};
    int ticks = 21'600;
};

// The same loop with another source and shorter waits; returns after `checks` checks (0: never).
void update_checker_for_testing(Shared<UpdateShared> shared, RepaintHandle ctx, UpdateSource source,
                                UpdateWaitsForTesting waits, int checks);

// Starts the ready installer detached with its silent-install switches; then Installing.
// "Chưa có bản cập nhật" when nothing is ready; the system's text when it cannot be started.
std::expected<void, std::string> start_installer(const Shared<UpdateShared>& shared);

} // namespace orvi
