#pragma once
// A PDF written byte by byte, for documents too small to need a writer.

#include <string>
#include <vector>

namespace orvi {

// A PDF of the given objects, numbered from 1 (object 1 is the catalog), with an exact
// cross-reference table, so that a reader takes it as it is without repairing it.
std::string raw_pdf(const std::vector<std::string>& objects);

} // namespace orvi
