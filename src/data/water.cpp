/*
 * Functions over a caller-owned Water record: the key made from a local time is compared with the
 * stored day, and the roll-over happens only when they differ.
 */
#include "data/water.h"

#include "sys/local_time.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>

namespace orvi {

std::string water_day_key(const LocalTime &now) {
    return fmt::format("{:04}-{:02}-{:02}", now.year, now.month, now.day);
}

bool water_roll_over(Water &water, std::string_view key) {
    if (water.day == key)
        return false;
    if (!water.day.empty())
        // The streak saturates rather than wrapping to 0 after four billion days.
        water.streak = water.count >= water.goal ? water.streak + (water.streak < UINT32_MAX ? 1 : 0) : 0;
    // Cleared only after the streak was settled above from the old day's count.
    water.count = 0;
    water.day = std::string(key);
    return true;
}

float water_growth(const Water &water) {
    float goal = static_cast<float>(std::max<std::uint32_t>(water.goal, 1));
    return std::min(static_cast<float>(water.count) / goal, 1.0f);
}

} // namespace orvi
