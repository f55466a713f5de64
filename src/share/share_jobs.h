#pragma once
// The three cloud-share jobs. Each runs on a thread of its own, started by the send tab after it
// marked the shared state busy, and ends by writing its result into the state and asking for a
// repaint; nothing waits for it and nothing is kept between jobs.

#include "base/repaint.h"
#include "base/shared.h"
#include "share/share_state.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace orvi {

// "Máy chủ trả dữ liệu lạ".
std::string bad_server_data_error();

// Hours until `expires` (Unix seconds) from `now`, 0 when it has passed.
double share_hours_left(double expires, double now);

// Encrypts the staged file (or the archive of the staged paths) and uploads it; Sent with the
// link (and the code, when asked for) or Error.
void share_upload(std::string server, std::string token, std::vector<std::filesystem::path> paths,
                  bool with_code, Shared<ShareState> share, RepaintHandle ctx);

// Fetches the blob of a link or a six-digit code into `folder`; Received with the saved file's
// name or Error. Codes are looked up on `server`; a link names its own server.
void share_download(std::string input, std::string server, std::filesystem::path folder,
                    Shared<ShareState> share, RepaintHandle ctx);

// How every job ends when it fails: Error with the text, announced once, a repaint asked for.
inline void share_job_failed(const Shared<ShareState>& share, const RepaintHandle& ctx, std::string message) {
    share_status_set_error(share, std::move(message));
    ctx.request_repaint();
}

// Asks the server whether the access code is good; on success `server_info`, Idle and
// `connected`, else Error.
void share_check_server(std::string server, std::string token, Shared<ShareState> share, RepaintHandle ctx);

} // namespace orvi
