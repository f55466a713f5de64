/*
 * Reads the system clock and splits it into local calendar fields, turning tm's years since 1900
 * and zero-based month into ordinary numbers.
 */
#include "app/local_time.h"

#include <ctime>

namespace orvi {

LocalTime local_now() {
    std::time_t now = std::time(nullptr);
    std::tm parts{};
#ifdef _WIN32
    localtime_s(&parts, &now);
#else
    localtime_r(&now, &parts);
#endif
    return LocalTime{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_wday,
                     parts.tm_hour,        parts.tm_min,     parts.tm_sec};
}

} // namespace orvi
