/*
 * Appends the objects one after another, noting each one's byte offset first, then writes those
 * offsets as the cross-reference table.
 */
#include "pdfengine/raw_pdf.h"

#include <fmt/format.h>

namespace orvi {

std::string raw_pdf(const std::vector<std::string>& objects) {
    std::string out = "%PDF-1.7\n%\xe2\xe3\xcf\xd3\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(out.size());
        out += fmt::format("{} 0 obj\n{}\nendobj\n", i + 1, objects[i]);
    }
    std::size_t xref = out.size();
    out += fmt::format("xref\n0 {}\n0000000000 65535 f \n", objects.size() + 1);
    // Each entry must be exactly 20 bytes, hence the ten-digit offset and the blank before the
    // line feed.
    for (std::size_t offset : offsets)
        out += fmt::format("{:010} 00000 n \n", offset);
    out +=
        fmt::format("trailer\n<< /Size {} /Root 1 0 R >>\nstartxref\n{}\n%%EOF\n", objects.size() + 1, xref);
    return out;
}

} // namespace orvi
