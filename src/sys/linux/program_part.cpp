#include "sys/program_part.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>
#include <vector>

namespace orvi::sys {

namespace fs = std::filesystem;

namespace {

// Where a part may lie: beside the program (a build tree), then ../lib/orvi (the installed layout,
// ~/.local/bin/orvi and ~/.local/lib/orvi/).
std::vector<fs::path> part_places(const std::string& file_name) {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        return {};
    fs::path dir = exe.parent_path();
    return {dir / file_name, dir.parent_path() / "lib" / "orvi" / file_name};
}

} // namespace

std::expected<void*, std::string> program_part_entry(const std::string& file_name, const char* entry) {
    std::string reason = "không thấy tệp";
    for (const fs::path& place : part_places(file_name)) {
        std::error_code ec;
        if (!fs::is_regular_file(place, ec))
            continue;
        // RTLD_LOCAL: the part's libraries and its own copies of the island's code stay out of the
        // program's symbol lookups. Never closed (see the header).
        void* part = dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!part) {
            const char* why = dlerror();
            reason = why ? why : "dlopen";
            break;
        }
        dlerror();
        void* address = dlsym(part, entry);
        if (!address) {
            const char* why = dlerror();
            reason = why ? why : entry;
            break;
        }
        return address;
    }
    return std::unexpected("Không tải được " + file_name + ": " + reason);
}

void* loaded_program_part_entry(const std::string& file_name, const char* entry) {
    for (const fs::path& place : part_places(file_name)) {
        // RTLD_NOLOAD only finds a part loaded before: nothing is mapped or run.
        if (void* part = dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD)) {
            void* address = dlsym(part, entry);
            // The lookup took a reference of its own.
            dlclose(part);
            return address;
        }
    }
    return nullptr;
}

} // namespace orvi::sys
