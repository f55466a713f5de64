#pragma once
// The panels' one way to write the saved data after a change they made.

#include "data/data.h"

#include <functional>

namespace orvi {

// Calls save_data; every panel change goes through here in the frame that made it.
void save_panel_change(const Data &data);

// Tests watch the saves: the observer sees every record handed to save_data (empty: none).
void set_save_observer_for_testing(std::function<void(const Data &)> observer);

} // namespace orvi
