#include "pdfedit/pdf_number.h"

#include <fmt/format.h>

#include <cmath>

namespace orvi {

std::string pdf_number(float value) {
    // A degenerate page box makes infinities; a content stream can only hold numbers.
    if (!std::isfinite(value))
        return "0";
    std::string text = fmt::format("{:.3f}", value);
    while (!text.empty() && text.back() == '0')
        text.pop_back();
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    if (text.empty() || text == "-0")
        return "0";
    return text;
}

std::string pdf_rgb(const MarkColor& color) {
    return fmt::format("{} {} {}", pdf_number(color[0] / 255.0f), pdf_number(color[1] / 255.0f),
                       pdf_number(color[2] / 255.0f));
}

} // namespace orvi
