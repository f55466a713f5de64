/*
 * Converts the C library's local calendar time into a LocalTime.
 */
#include "sys/local_time.h"

#include "sys/local_clock.h"

namespace orvi {

LocalTime local_now() {
    std::tm parts = sys::local_calendar_now();
    // tm_year 125 becomes 2025 and tm_mon 0 becomes 1; tm_wday keeps 0 for Sunday.
    return LocalTime{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_wday,
                     parts.tm_hour,        parts.tm_min,     parts.tm_sec};
}

} // namespace orvi
