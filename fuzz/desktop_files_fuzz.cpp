// Files of the desktop that the island reads: an autostart entry (its Exec value) and the
// user-dirs file (the download folder).

#include "sys/linux/desktop_entry.h"
#include "sys/linux/xdg_dirs.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace orvi::sys::linux_desktop;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)desktop_entry_exec(text);
    const std::filesystem::path home = "/home/lan";
    for (std::string_view key : {"XDG_DOWNLOAD_DIR", "XDG_DESKTOP_DIR"}) {
        // A user folder is absolute: "$HOME/…" becomes the home's, and nothing else is taken.
        if (auto dir = user_dir_from(text, key, home); dir && !dir->is_absolute())
            std::abort();
    }
    // Our own entry reads back its Exec value, whatever the program's path.
    std::string program(text.substr(0, 256));
    auto exec = desktop_entry_exec(autostart_entry_text(program));
    if (program.find_first_of(std::string_view("\n\r\0", 3)) == std::string::npos &&
        (!exec || *exec != desktop_exec_value(program)))
        std::abort();
    return 0;
}
