#pragma once
// A disk that fills up: a small tmpfs mounted over a folder in a private mount namespace of a
// child process, where the test's body runs. Writes there fail with "No space left on device"
// like on a real full disk.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace orvi::testing {

// Runs `body` in a child whose `folder` is a fresh tmpfs of `bytes` bytes, and returns what the
// body returned; nullopt with `why` set when no mount namespace can be made here (the test then
// skips). The body's files vanish with the child, so it reports what it found as text.
std::optional<std::string> run_on_small_disk(const std::filesystem::path& folder, std::size_t bytes,
                                             const std::function<std::string()>& body, std::string& why);

} // namespace orvi::testing
