// The update manifest and the texts the checker takes from it: versions, base64url, signatures.

#include "update/update_manifest.h"
#include "update/update_text.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// Parses arbitrary bytes as a manifest and, if that succeeds, passes its fields on to the text and
// signature checks; their results are discarded, so only a crash or sanitizer report counts.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The bytes carry no terminating NUL; size alone bounds them.
    std::string_view body(reinterpret_cast<const char*>(data), size);
    auto manifest = orvi::parse_update_manifest(body);
    if (!manifest)
        return 0;
    (void)orvi::version_is_newer(manifest->version, "0.1.0");
    (void)orvi::is_version_text(manifest->version);
    (void)orvi::decode_base64url(manifest->sig);
    (void)orvi::manifest_signature_valid("LhRQcmAiwcqrOw1PGV71RWmzF8n1G5yFbYHe7nPjWJk", manifest->version,
                                         manifest->sha256, manifest->sig);
    return 0;
}
