#pragma once
// The local wall-clock time, read once per use.

namespace orvi {

struct LocalTime {
    int year = 1970, month = 1, day = 1; // month 1..12, day 1..31
    int weekday = 4;                     // 0 = Sunday … 6 = Saturday
    int hour = 0, minute = 0, second = 0;
};

LocalTime local_now();

} // namespace orvi
