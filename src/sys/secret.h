#pragma once
// Protection of small secrets at rest with a key that belongs to the current user only.

#include <expected>
#include <string>
#include <string_view>

namespace orvi::sys {

// The protected bytes of `plain`; only this user on this machine can turn them back.
// Protecting the same text twice gives different bytes. The error is the system's reason (the
// user's key could not be made or used).
std::expected<std::string, std::string> protect_secret(std::string_view plain);

// The plain text of bytes made by protect_secret; fails for bytes made by another user, with
// another key, or changed in any way.
std::expected<std::string, std::string> unprotect_secret(std::string_view protected_bytes);

} // namespace orvi::sys
