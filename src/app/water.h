#pragma once
// The water tracker's rules: the day key, the day roll-over run by every frame, the growth value.

#include "app/data.h"

#include <string>
#include <string_view>

namespace orvi {

struct App;
struct LocalTime;

// "YYYY-MM-DD" of a local date.
std::string water_day_key(const LocalTime &now);

// Moves the record to the day `key` names. A recorded day that met the goal adds one to the
// streak, one that missed it resets the streak (days without a record in between count for
// nothing); a first roll-over (empty day) keeps the streak. True when the record changed.
bool water_roll_over(Water &water, std::string_view key);

// Moves the tracker to a new local day when the date changed, then saves.
void water_day_rollover(App &app, const LocalTime &now);

// Growth of the plant: min(count / max(goal, 1), 1), in 32-bit floating point.
float water_growth(const Water &water);

} // namespace orvi
