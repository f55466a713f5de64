#pragma once
// The strict reader of the data file's JSON text.

#include "data/data.h"

#include <expected>
#include <string>
#include <string_view>

namespace orvi {

// The record a data file's bytes hold, or why they hold none. `share_token` comes back as the file
// writes it (see share_token.h for opening it). Touches nothing outside memory.
std::expected<Data, std::string> parse_data(std::string_view bytes);

} // namespace orvi
