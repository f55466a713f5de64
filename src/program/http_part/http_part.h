#pragma once
// The island's HTTP part: the calls through which the program reaches libcurl, the cloud share's
// three jobs and one check of the self-update. The Linux program keeps them in a shared object of
// its own, loaded by the first such job or check (all of them on threads of their own, none before
// the first frame), so that the dynamic loader does not map libcurl and the score of libraries it
// brings (TLS, LDAP, SSH, Kerberos, ...) before the window shows. Tests, benchmarks and the Windows
// build link the same functions directly.
//
// Both sides are built from one tree by one compiler, so the table passes C++ types as they are.

#include "base/repaint.h"
#include "base/shared.h"
#include "share/share_state.h"
#include "update/update_checker.h"

#include <filesystem>
#include <string>
#include <vector>

namespace orvi {

struct HttpPart {
    void (*share_upload)(std::string server, std::string token, std::vector<std::filesystem::path> paths,
                         bool with_code, Shared<ShareState> share, RepaintHandle ctx);
    void (*share_download)(std::string input, std::string server, std::filesystem::path folder,
                           Shared<ShareState> share, RepaintHandle ctx);
    void (*share_check_server)(std::string server, std::string token, Shared<ShareState> share,
                               RepaintHandle ctx);
    void (*check_for_update)(const Shared<UpdateShared>& shared, const RepaintHandle& ctx,
                             const UpdateSource& source);
};

// The shared object's file name, and its one entry: extern "C" const HttpPart* orvi_http_part().
inline constexpr const char* http_part_file = "orvi-http.so";
inline constexpr const char* http_part_entry = "orvi_http_part";

} // namespace orvi
