#pragma once
// The values a build carries: the release key that signs manifests and the update host's manifest
// address. A test build carries its own.

#include <string_view>

namespace orvi {

std::string_view builtin_update_public_key();
std::string_view builtin_manifest_url();

} // namespace orvi
