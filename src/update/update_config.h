#pragma once
// The values a build carries: its version, the release key that signs manifests and the update
// host's manifest address. A test build carries its own.

#include <string_view>

namespace orvi {

std::string_view builtin_update_public_key();
std::string_view builtin_manifest_url();
// The version of this build, "0.1.0" unless the build says otherwise.
std::string_view builtin_program_version();

} // namespace orvi
