/*
 * Breaks the current time down into local calendar fields.
 */
#include "sys/local_clock.h"

namespace orvi::sys {

std::tm local_calendar_now() {
    std::time_t now = std::time(nullptr);
    std::tm parts{};
    localtime_s(&parts, &now);
    return parts;
}

} // namespace orvi::sys
