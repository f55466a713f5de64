#pragma once
// The frame's step of the water tracker: the day roll-over at local midnight.

namespace orvi {

struct App;
struct LocalTime;

// Moves the tracker to a new local day when the date changed, then saves.
void water_day_rollover(App &app, const LocalTime &now);

} // namespace orvi
