// The parsers of what a peer sends outside the frames' bytes: Hello and Entry lines, entry paths
// and discovery announcements.

#include "net/lan_discovery.h"
#include "net/lan_lines.h"
#include "net/received_path.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace orvi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char *>(data), size);
    if (auto hello = parse_hello(text)) {
        // What was read must write back as a line that reads the same.
        auto again = parse_hello(hello_line(*hello));
        if (!again || again->from != hello->from || again->count != hello->count ||
            again->label != hello->label)
            std::abort();
    }
    if (auto entry = parse_entry(text)) {
        if (auto parts = sanitise_rel(entry->rel)) {
            for (const auto &part : *parts)
                if (part.empty() || part == "." || part == ".." ||
                    part.find_first_of("/\\") != std::string::npos || part.find('\0') != std::string::npos)
                    std::abort();
        }
    }
    (void)sanitise_rel(text);
    (void)split_stem_ext(text);
    (void)parse_announcement(text.substr(0, 512), "0");
    return 0;
}
