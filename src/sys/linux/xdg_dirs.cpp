/*
 * Resolves per-user folders from environment variables and from the text of a user-dirs file. The
 * config and data lookups try their own variable first and then HOME, giving none if both fail.
 * The download lookup takes home from its caller instead: it finds the config folder, reads the
 * file there, parses it line by line and falls back to a fixed folder name. Nothing is cached, so
 * each call reads the environment again.
 */
#include "sys/linux/xdg_dirs.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace orvi::sys::linux_desktop {

namespace {

std::optional<std::string> env(const char* name) {
    const char* value = std::getenv(name);
    // Empty counts as unset, so callers may use front() on the result without checking its length.
    if (!value || !*value)
        return std::nullopt;
    return std::string(value);
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    // Carriage return is stripped only at the end, so a line ending in CRLF parses like one ending
    // in LF.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// The shell-style double-quoted value xdg-user-dirs writes: backslash escapes the next character.
std::optional<std::string> unquote(std::string_view value) {
    // The opening quote is required, so a bare value such as /data/dl is refused; "a\"b" gives
    // a"b.
    if (value.size() < 2 || value.front() != '"')
        return std::nullopt;
    std::string out;
    for (std::size_t i = 1; i < value.size(); ++i) {
        char c = value[i];
        if (c == '\\' && i + 1 < value.size()) {
            out += value[++i];
            continue;
        }
        // Only blanks may follow the closing quote; other trailing text voids the whole value.
        if (c == '"')
            return trim(value.substr(i + 1)).empty() ? std::optional(out) : std::nullopt;
        out += c;
    }
    // Reached when no closing quote was found.
    return std::nullopt;
}

} // namespace

std::optional<std::filesystem::path> home_dir() {
    auto home = env("HOME");
    if (!home)
        return std::nullopt;
    return std::filesystem::path(*home);
}

namespace {

std::optional<std::filesystem::path> absolute_env(const char* variable) {
    if (auto value = env(variable); value && value->front() == '/')
        return std::filesystem::path(*value);
    return std::nullopt;
}

std::optional<std::filesystem::path> base_home(const char* variable, std::string_view below_home) {
    if (auto dir = absolute_env(variable))
        return dir;
    auto home = home_dir();
    if (!home)
        return std::nullopt;
    return *home / below_home;
}

} // namespace

std::filesystem::path base_dir(const char* variable, std::string_view below_home,
                               const std::filesystem::path& home) {
    // Uses the caller's home and never reads HOME, unlike base_home.
    return absolute_env(variable).value_or(home / below_home);
}

std::optional<std::filesystem::path> config_home() {
    return base_home("XDG_CONFIG_HOME", ".config");
}

std::optional<std::filesystem::path> data_home() {
    return base_home("XDG_DATA_HOME", ".local/share");
}

std::optional<std::filesystem::path> user_dir_from(std::string_view dirs_file, std::string_view key,
                                                   const std::filesystem::path& home) {
    std::optional<std::filesystem::path> found;
    while (!dirs_file.empty()) {
        auto nl = dirs_file.find('\n');
        std::string_view line = trim(dirs_file.substr(0, nl));
        // Without a final newline the rest becomes empty here, which ends the loop after the last
        // line.
        dirs_file = nl == std::string_view::npos ? std::string_view{} : dirs_file.substr(nl + 1);
        if (line.empty() || line.front() == '#')
            continue;
        auto eq = line.find('=');
        if (eq == std::string_view::npos || trim(line.substr(0, eq)) != key)
            continue;
        auto value = unquote(trim(line.substr(eq + 1)));
        // An unusable line is skipped and leaves an earlier match in place.
        if (!value)
            continue;
        // Only "$HOME/…" and absolute paths are allowed; the last valid line wins, as when sourced.
        std::string_view v = *value;
        // The slash is dropped along with "$HOME" because joining an absolute path would replace
        // home: "$HOME/Music" appends "Music". Other forms, such as "$HOMEX/a" or "Music", match
        // no branch.
        if (v == "$HOME")
            found = home;
        else if (v.starts_with("$HOME/"))
            found = home / std::filesystem::path(std::string(v.substr(6)));
        else if (v.starts_with("/"))
            found = std::filesystem::path(std::string(v));
    }
    return found;
}

std::optional<std::filesystem::path> user_dir(const std::filesystem::path& config, std::string_view key,
                                              const std::filesystem::path& home) {
    std::ifstream in(config / "user-dirs.dirs", std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    // The temporary string outlives the call that views it, and the returned path owns its text.
    return user_dir_from(text.str(), key, home);
}

std::filesystem::path download_dir(const std::filesystem::path& home) {
    std::filesystem::path config = base_dir("XDG_CONFIG_HOME", ".config", home);
    return user_dir(config, "XDG_DOWNLOAD_DIR", home).value_or(home / "Downloads");
}

} // namespace orvi::sys::linux_desktop
