/*
 * Turns start at login on by writing a desktop entry that runs this program's own path, and off by
 * deleting that entry. The entry file is the state: nothing is cached between calls. One quoting
 * function builds both the Exec value that is written and the one the check compares with, so an
 * entry naming a copy at another path counts as off. Failures to write or remove are not reported;
 * a caller can ask autostart_enabled afterwards.
 */
#include "sys/autostart.h"

#include "base/utf8.h"
#include "sys/linux/desktop_entry.h"
#include "sys/linux/xdg_dirs.h"

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace orvi::sys {

namespace linux_desktop {

// Two layers of escaping: /opt/a$b becomes "/opt/a\$b" after quoting and "/opt/a\\$b" in the file.
// A backslash in the path therefore ends up as four.
std::string desktop_exec_value(std::string_view program) {
    std::string quoted = "\"";
    for (char c : program) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    // The string type is unescaped before the quoting rules are applied, so its escapes go on top.
    std::string out;
    for (char c : quoted) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        // A single % would begin a field code such as %f, so a literal one is doubled.
        case '%':
            out += "%%";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string autostart_entry_text(std::string_view program) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Orvi\n"
           "Exec=" +
           desktop_exec_value(program) + "\n";
}

// The value comes back still escaped, ready to compare with desktop_exec_value. The first Exec in
// the main group wins; one under another group header is passed over.
std::optional<std::string> desktop_entry_exec(std::string_view text) {
    bool in_main_group = false;
    while (!text.empty()) {
        auto nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        // Adding 1 to npos would wrap to 0 and parse the last line forever, so a missing newline
        // empties the text instead.
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.starts_with("[")) {
            in_main_group = line == "[Desktop Entry]";
            continue;
        }
        if (!in_main_group)
            continue;
        auto eq = line.find('=');
        if (eq == std::string_view::npos)
            continue;
        std::string_view key = line.substr(0, eq);
        while (!key.empty() && key.back() == ' ')
            key.remove_suffix(1);
        if (key != "Exec")
            continue;
        std::string_view value = line.substr(eq + 1);
        while (!value.empty() && value.front() == ' ')
            value.remove_prefix(1);
        return std::string(value);
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> autostart_entry_path() {
    auto config = config_home();
    if (!config)
        return std::nullopt;
    return *config / "autostart" / "orvi.desktop";
}

std::optional<std::string> own_program_path() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty())
        return std::nullopt;
    return lossy_utf8(exe.native());
}

} // namespace linux_desktop

namespace {

std::optional<std::string> read_whole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        // A signal arrived before any byte was written: try again. A short write is no error
        // either; the loop goes on with the rest.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Temp file beside the target, then rename: a reader sees the old entry or the new one, whole.
void write_atomically(const std::filesystem::path& target, std::string_view bytes) {
    std::error_code ec;
    std::filesystem::create_directories(target.parent_path(), ec);
    // In the target's own directory, because rename cannot move a file across file systems.
    std::string temp = (target.parent_path() / ".orvi.desktop.XXXXXX").native();
    int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return;
    // mkstemp creates the file with mode 0600, hence the fchmod. The fsync comes before the rename
    // so that a crash cannot leave the final name on unwritten data.
    bool ok = write_all(fd, bytes) && ::fchmod(fd, 0644) == 0 && ::fsync(fd) == 0;
    // close stands first in the condition so that the descriptor is released even when an earlier
    // step failed.
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temp.c_str(), target.c_str()) != 0)
        ::unlink(temp.c_str());
}

} // namespace

bool autostart_enabled() {
    using namespace linux_desktop;
    auto entry = autostart_entry_path();
    auto program = own_program_path();
    if (!entry || !program)
        return false;
    auto text = read_whole(*entry);
    if (!text)
        return false;
    auto exec = desktop_entry_exec(*text);
    return exec && *exec == desktop_exec_value(*program);
}

void set_autostart(bool enabled) {
    using namespace linux_desktop;
    auto entry = autostart_entry_path();
    if (!entry)
        return;
    if (!enabled) {
        std::error_code ec;
        std::filesystem::remove(*entry, ec);
        return;
    }
    // Without our own path an entry could only start nothing; leave things as they are.
    auto program = own_program_path();
    if (!program)
        return;
    write_atomically(*entry, autostart_entry_text(*program));
}

} // namespace orvi::sys
