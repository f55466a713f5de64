#pragma once
// The XDG autostart entry that starts the island at login.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace orvi::sys::linux_desktop {

// The Exec value that runs `program` with no arguments: the path double-quoted with `"`, `` ` ``,
// `$` and `\` escaped for the quoting, then the string type's own escapes, then `%` doubled so no
// character reads as a field code.
std::string desktop_exec_value(std::string_view program);

// The whole entry file for `program`.
std::string autostart_entry_text(std::string_view program);

// The raw Exec value of the [Desktop Entry] group of an entry file's text; none when absent.
std::optional<std::string> desktop_entry_exec(std::string_view entry_text);

// $XDG_CONFIG_HOME/autostart/orvi.desktop (else under ~/.config); none without a home.
std::optional<std::filesystem::path> autostart_entry_path();

// The running program's absolute path as UTF-8 (invalid bytes as U+FFFD); none when unknown.
std::optional<std::string> own_program_path();

} // namespace orvi::sys::linux_desktop
