#pragma once
// The writer of the data file's JSON text.

#include "data/data.h"

#include <string>

namespace orvi {

// The file's bytes for the record: two-space pretty JSON, members in their declared order, no
// final line break. `share_token` is written as it stands (save_data puts the protected text there).
// Text that is not UTF-8 is written with U+FFFD in place of each ill-formed sequence, so that
// every file written reads back.
std::string serialize_data(const Data& data);

} // namespace orvi
