#pragma once
// The wall clock in the user's time zone.

#include <ctime>

namespace orvi::sys {

// The current local calendar time (the C library's broken-down form).
std::tm local_calendar_now();

} // namespace orvi::sys
