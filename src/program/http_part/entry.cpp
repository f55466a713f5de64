// The entry of orvi-http.so: the HTTP part's table over the functions linked into it.

#include "program/http_part/http_part.h"
#include "share/share_jobs.h"

extern "C" __attribute__((visibility("default"))) const orvi::HttpPart* orvi_http_part() {
    static constexpr orvi::HttpPart part{
        &orvi::share_upload,
        &orvi::share_download,
        &orvi::share_check_server,
        &orvi::check_for_update,
    };
    return &part;
}
