#pragma once
// The update manifest as the checker reads it: a JSON object whose members are texts.

#include <expected>
#include <string>
#include <string_view>

namespace orvi {

struct UpdateManifest {
    std::string version, url, sha256, sig, notes;
};

// A member that is missing or not a JSON string reads as empty; a JSON value that is not an object
// has every member empty. The error is the JSON reader's text.
std::expected<UpdateManifest, std::string> parse_update_manifest(std::string_view body);

} // namespace orvi
