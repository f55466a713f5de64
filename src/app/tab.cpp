#include "app/tab.h"

namespace orvi {

std::string_view tab_label(Tab tab) {
    for (const auto& info : tab_table)
        if (info.id == tab)
            return info.label;
    return {};
}

std::optional<Tab> parse_tab(std::string_view text) {
    // A run of ASCII digits with at most one leading "+", leading zeros allowed ("004" is 4);
    // blanks, a "-" or any other character make it invalid.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
        if (value > 6)
            return std::nullopt;
    }
    return static_cast<Tab>(value);
}

} // namespace orvi
