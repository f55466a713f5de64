#pragma once
// nlohmann's JSON reader refuses a number beyond the range of a double ("number overflow") and
// stops the whole parse there, even inside a member whose value is to be skipped whatever it is.

#include <string>
#include <string_view>

namespace orvi {

// The text with every number beyond the range of a double (its decimal exponent above 308)
// written as 0.0 instead; strings and everything else are copied as they are. 0.0 is still a
// fraction, so a member that must hold an integer and holds such a number stays an error.
std::string with_finite_numbers(std::string_view text);

} // namespace orvi
