#pragma once
// The rules behind the cloud-share part of the send tab: what it shows and what its buttons
// start, as plain functions that run without a window.

#include "share/share_state.h"

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orvi {

struct App;

// The saved address trimmed, without a leading "https://", then without a leading "http://".
std::string display_address(std::string_view share_url);

// The share of the progress bar that is filled: done / total kept within 2 % and 100 %, or 8 %
// while the total is unknown.
float share_progress_fraction(std::uint64_t bytes_done, std::uint64_t total);

// "{done} / {total}" under the bar; none while the total is unknown.
std::optional<std::string> share_progress_line(std::uint64_t bytes_done, std::uint64_t total);

// "Hết hạn sau khoảng {} giờ" with whole hours, or "Hết hạn trong vòng 1 giờ" below one hour.
std::string share_expiry_text(double hours_left);

// "Đang tải lên…" for one existing regular file, else "Đang nén và tải lên…".
std::string upload_busy_text(std::span<const std::filesystem::path> paths);

// "Lưu & kiểm tra": starts the server check with the trimmed form fields, or reports that one is
// empty. True when the job started.
bool start_share_check(App& app);

// "Tải lên lấy link": starts the upload of the staged paths unless a job runs or nothing is
// staged. True when the job started.
bool start_share_upload(App& app);

// "Nhận": starts the download of the typed link or code into `folder`, or reports an empty field.
// True when the job started.
bool start_share_receive(App& app, const std::filesystem::path& folder);

// "Đổi": the form, filled with the saved address and access code.
void open_server_form(App& app);

// "Chép link": the link on the clipboard and the notice, when the App has a clipboard.
void copy_share_link(App& app, const std::string& link, double t);

} // namespace orvi
