#pragma once
// The water tracker's rules: the day key, the day roll-over, the growth value.

#include "data/data.h"

#include <string>
#include <string_view>

namespace orvi {

struct LocalTime;

// "YYYY-MM-DD" of a local date.
std::string water_day_key(const LocalTime &now);

// Moves the record to the day `key` names. A recorded day that met the goal adds one to the
// streak, one that missed it resets the streak (days without a record in between count for
// nothing); a first roll-over (empty day) keeps the streak. True when the record changed.
bool water_roll_over(Water &water, std::string_view key);

// Growth of the plant: min(count / max(goal, 1), 1), in 32-bit floating point.
float water_growth(const Water &water);

} // namespace orvi
