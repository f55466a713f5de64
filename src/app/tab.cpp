#include "app/tab.h"

namespace orvi {

std::string_view tab_label(Tab tab) {
    for (const auto& info : tab_table)
        if (info.id == tab)
            return info.label;
    return {};
}

std::optional<Tab> parse_tab(std::string_view text) {
    // An id is a single digit from the table; anything else (blanks, signs, "06") starts normally.
    if (text.size() != 1 || text[0] < '0' || text[0] > '6')
        return std::nullopt;
    return static_cast<Tab>(text[0] - '0');
}

} // namespace orvi
