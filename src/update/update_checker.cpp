// The self-update's thread: its waits between checks, where it looks, and the start of a ready
// installer. The check itself (and the HTTP client under it) is in update_check.cpp.

#include "update/update_checker.h"

#include "base/utf8.h"
#include "sys/environment.h"
#include "sys/update_files.h"
#include "update/update_config.h"

#include <memory>
#include <optional>
#include <thread>

namespace orvi {

namespace fs = std::filesystem;
using namespace update_state;

namespace {

// Both states hold back a check: check_for_update begins by storing Checking, which would
// overwrite Installing, or Ready together with the installer file it carries.
bool ready_or_installing(const Shared<UpdateShared>& shared) {
    auto guard = shared.lock();
    return std::holds_alternative<Ready>(guard->status) || std::holds_alternative<Installing>(guard->status);
}

// One round is a check and then a wait, and a round counts towards `checks` even when its check is
// skipped. With the default waits the pause is 21,600 ticks of 1,000 ms, so 21,600 s or 6 hours,
// on top of the time the check takes.
void checker_loop(const Shared<UpdateShared>& shared, const RepaintHandle& ctx, const UpdateSource& source,
                  const UpdateWaitsForTesting& waits, int checks) {
    std::this_thread::sleep_for(waits.first);
    for (int n = 0; checks == 0 || n < checks; ++n) {
        if (!ready_or_installing(shared))
            check_for_update(shared, ctx, source);
        if (checks != 0 && n + 1 == checks)
            return;
        // The wait is cut into ticks so that a request is noticed within about one tick. The lock
        // is taken only after each sleep, and a request made while a check ran is still set at the
        // first tick.
        for (int i = 0; i < waits.ticks; ++i) {
            std::this_thread::sleep_for(waits.tick);
            auto guard = shared.lock();
            if (!guard->check_requested)
                continue;
            guard->check_requested = false;
            // A request while Ready is used up without effect.
            if (!std::holds_alternative<Ready>(guard->status))
                break;
        }
    }
}

} // namespace

UpdateSource update_source_from_environment() {
    UpdateSource source;
    std::optional<std::string> url = sys::env_text("ORVI_UPDATE_URL");
    source.any_download_address = url.has_value();
    source.manifest_url = url && is_valid_utf8(*url) ? *url : std::string(builtin_manifest_url());
    source.public_key = std::string(builtin_update_public_key());
    source.download_dir = sys::update_download_dir;
    return source;
}

void set_update_status(const Shared<UpdateShared>& shared, UpdateStatus status, const RepaintHandle& ctx) {
    {
        auto guard = shared.lock();
        guard->status = std::move(status);
    }
    // Asked for after the lock is released, so a frame that starts at once does not wait for this
    // call to let go of the status.
    ctx.request_repaint();
}

void update_checker(Shared<UpdateShared> shared, RepaintHandle ctx) {
    checker_loop(shared, ctx, update_source_from_environment(), UpdateWaitsForTesting{}, 0);
}

void update_checker_for_testing(Shared<UpdateShared> shared, RepaintHandle ctx, UpdateSource source,
                                UpdateWaitsForTesting waits, int checks) {
    checker_loop(shared, ctx, source, waits, checks);
}

std::expected<void, std::string> start_installer(const Shared<UpdateShared>& shared) {
    std::shared_ptr<const sys::InstallerFile> installer;
    {
        auto guard = shared.lock();
        auto* ready = std::get_if<Ready>(&guard->status);
        if (!ready || !ready->file)
            return std::unexpected(std::string("Chưa có bản cập nhật"));
        // This copy keeps the file object alive once the lock is gone, whatever happens to the
        // status while the installer starts.
        installer = ready->file;
    }
    auto started = sys::start_detached_installer(
        *installer, {"/VERYSILENT", "/SUPPRESSMSGBOXES", "/NORESTART", "/CURRENTUSER", "/RELAUNCH=1"});
    if (!started)
        return std::unexpected(started.error());
    // Reached only after a successful start; a failed one leaves the status alone, so a Ready
    // installer can be tried again.
    auto guard = shared.lock();
    guard->status = Installing{};
    return {};
}

} // namespace orvi
