/*
 * Rolls the water record over to the given local day, saving only when it changed.
 */
#include "app/water_day.h"

#include "app/app.h"
#include "data/panel_save.h"
#include "data/water.h"

namespace orvi {

void water_day_rollover(App &app, const LocalTime &now) {
    if (water_roll_over(app.data.water, water_day_key(now)))
        save_panel_change(app.data);
}

} // namespace orvi
