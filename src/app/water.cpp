#include "app/water.h"

namespace orvi {

// Placeholder until the water garden lands.
void water_day_rollover(App&, const LocalTime&) {}

} // namespace orvi
