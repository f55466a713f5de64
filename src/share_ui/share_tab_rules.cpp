/*
 * Holds the share tab's logic apart from its drawing: texts and numbers made from the state, and
 * the actions behind its buttons. Each start function checks its input, stores Busy and hands the
 * work to a detached thread with its own copies of the arguments; true means that a thread was
 * started.
 */
#include "share_ui/share_tab_rules.h"

#include "app/app.h"
#include "base/fs_path.h"
#include "base/input_text.h"
#include "base/text.h"
#include "share/share_jobs.h"
#include "sys/clipboard.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <thread>

namespace orvi {

namespace fs = std::filesystem;

std::string display_address(std::string_view share_url) {
    std::string text = trim_white_space(share_url);
    std::string_view view = text;
    if (view.starts_with("https://"))
        view.remove_prefix(8);
    if (view.starts_with("http://"))
        view.remove_prefix(7);
    return std::string(view);
}

float share_progress_fraction(std::uint64_t bytes_done, std::uint64_t total) {
    // Avoids a division by zero; the short fixed bar stands for progress not known yet.
    if (total == 0)
        return 0.08f;
    double f = static_cast<double>(bytes_done) / static_cast<double>(total);
    // 1 of 100 gives 0.01 and is raised to 0.02, so the bar is never empty; 120 of 100 is held at
    // 1.
    return static_cast<float>(std::min(1.0, std::max(0.02, f)));
}

std::optional<std::string> share_progress_line(std::uint64_t bytes_done, std::uint64_t total) {
    if (total == 0)
        return std::nullopt;
    return fmt::format("{} / {}", format_size(bytes_done), format_size(total));
}

std::string share_expiry_text(double hours_left) {
    // The format rounds, so 23.6 shows as 24.
    if (hours_left >= 1.0)
        return fmt::format("Hết hạn sau khoảng {:.0f} giờ", hours_left);
    return "Hết hạn trong vòng 1 giờ";
}

std::string upload_busy_text(std::span<const fs::path> paths) {
    // With an error code the test returns false instead of throwing, so an unreadable path gets
    // the compressing text.
    std::error_code ec;
    if (paths.size() == 1 && fs::is_regular_file(paths.front(), ec))
        return "Đang tải lên…";
    return "Đang nén và tải lên…";
}

bool start_share_check(App& app) {
    std::string address = trim_white_space(app.share_url_input);
    std::string token = trim_white_space(app.share_token_input);
    if (address.empty() || token.empty()) {
        share_status_set_error(app.share, "Nhập địa chỉ máy chủ và mã truy cập");
        return false;
    }
    // Busy is stored before the thread starts; the other way round, it could overwrite the result
    // of a job that ended quickly.
    share_status_set_busy(app.share, "Đang kiểm tra máy chủ…");
    std::thread(share_check_server, std::move(address), std::move(token), app.share, app.ctx).detach();
    return true;
}

bool start_share_upload(App& app) {
    if (share_status_is_busy(app.share) || app.send_files.empty())
        return false;
    const Settings& s = app.data.settings;
    share_status_set_busy(app.share, upload_busy_text(app.send_files));
    std::thread(share_upload, s.share_url, s.share_token, app.send_files, s.share_with_code, app.share,
                app.ctx)
        .detach();
    return true;
}

bool start_share_receive(App& app, const fs::path& folder) {
    // Returns without a message, since an error would replace the running job's status.
    if (share_status_is_busy(app.share))
        return false;
    std::string text = trim_white_space(app.share_receive_input);
    if (text.empty()) {
        share_status_set_error(app.share, "Nhập mã 6 số hoặc dán link");
        return false;
    }
    share_status_set_busy(app.share, "Đang tải về…");
    std::thread(share_download, std::move(text), app.data.settings.share_url, folder, app.share, app.ctx)
        .detach();
    return true;
}

void open_server_form(App& app) {
    // Refilled from the settings at each opening, so edits left unsaved earlier are dropped.
    app.share_url_input = app.data.settings.share_url;
    app.share_token_input = app.data.settings.share_token;
    app.share_setup = true;
}

void copy_share_link(App& app, const std::string& link, double t) {
    // The notice appears only if the write succeeded.
    if (app.clipboard && sys::clipboard_write_text(link))
        show_notice(app, t, "Đã chép link", "");
}

} // namespace orvi
