#pragma once
// The water tracker's day roll-over, run by every frame.

namespace orvi {

struct App;
struct LocalTime;

// Moves the tracker to a new local day when the date changed, then saves.
void water_day_rollover(App& app, const LocalTime& now);

} // namespace orvi
