// The island program's side of the HTTP part: the share jobs and the update check, each loading
// orvi-http.so on first use and calling the same function there. They take the place of the static
// libraries' own definitions, so nothing in the program refers to libcurl and the linker
// (--as-needed) leaves it out of the start. Every caller is a job thread or the update checker's
// thread, never the UI thread: loading the part never holds up a frame. When it cannot be loaded,
// each call fails the way its job fails, with the loader's text.

#include "program/http_part/http_part.h"
#include "share/share_jobs.h"
#include "sys/program_part.h"

#include <utility>

namespace orvi {

namespace fs = std::filesystem;

namespace {

std::expected<const HttpPart*, std::string> http_part() {
    return sys::program_part_table<HttpPart>(http_part_file, http_part_entry);
}

} // namespace

void share_upload(std::string server, std::string token, std::vector<fs::path> paths, bool with_code,
                  Shared<ShareState> share, RepaintHandle ctx) {
    auto part = http_part();
    if (!part)
        return share_job_failed(share, ctx, part.error());
    (*part)->share_upload(std::move(server), std::move(token), std::move(paths), with_code, std::move(share),
                          std::move(ctx));
}

void share_download(std::string input, std::string server, fs::path folder, Shared<ShareState> share,
                    RepaintHandle ctx) {
    auto part = http_part();
    if (!part)
        return share_job_failed(share, ctx, part.error());
    (*part)->share_download(std::move(input), std::move(server), std::move(folder), std::move(share),
                            std::move(ctx));
}

void share_check_server(std::string server, std::string token, Shared<ShareState> share, RepaintHandle ctx) {
    auto part = http_part();
    if (!part)
        return share_job_failed(share, ctx, part.error());
    (*part)->share_check_server(std::move(server), std::move(token), std::move(share), std::move(ctx));
}

void check_for_update(const Shared<UpdateShared>& shared, const RepaintHandle& ctx,
                      const UpdateSource& source) {
    auto part = http_part();
    // As a check that could not reach the host: shown, and tried again at the next check.
    if (!part)
        return set_update_status(shared, update_state::Failed{part.error()}, ctx);
    (*part)->check_for_update(shared, ctx, source);
}

} // namespace orvi
