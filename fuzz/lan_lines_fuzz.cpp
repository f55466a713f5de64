// The parsers of what a peer sends outside the frames' bytes: Hello and Entry lines, entry paths
// and discovery announcements.

#include "net/lan_discovery.h"
#include "net/lan_lines.h"
#include "base/fs_path.h"
#include "net/received_path.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string_view>

using namespace orvi;

namespace {

namespace fs = std::filesystem;

// A path accepted by the rules of either system is made of plain names by those rules, and joined
// to a batch folder it names an entry inside that folder, whatever the names hold.
void check_rel(std::string_view rel) {
    for (NameRules rules : {NameRules::Posix, NameRules::Windows}) {
        auto parts = sanitise_rel(rel, rules);
        if (!parts)
            continue;
        for (const auto &part : *parts)
            if (!is_plain_name(part, rules) || part.find_first_of(std::string_view("/\\\0", 3)) != std::string::npos)
                std::abort();
        if (rules != sys::native_name_rules())
            continue;
        const fs::path folder = fs::path("/srv") / "Orvi";
        auto joined = join_plain_names(folder, *parts);
        if (!joined || !lies_inside(folder, *joined))
            std::abort();
        // Read back by the path itself: the folder's components, then exactly one per name.
        auto it = joined->begin();
        for (const auto &own : folder)
            if (it == joined->end() || *it++ != own)
                std::abort();
        for (const auto &part : *parts)
            if (it == joined->end() || *it++ != path_from_utf8(part))
                std::abort();
        if (it != joined->end())
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char *>(data), size);
    if (auto hello = parse_hello(text)) {
        // What was read must write back as a line that reads the same.
        auto again = parse_hello(hello_line(*hello));
        if (!again || again->from != hello->from || again->count != hello->count ||
            again->label != hello->label)
            std::abort();
    }
    if (auto entry = parse_entry(text))
        check_rel(entry->rel);
    // The input itself as an entry path, as a receiver of either system would take it.
    check_rel(text);
    (void)split_stem_ext(text);
    (void)parse_announcement(text.substr(0, 512), "0");
    return 0;
}
