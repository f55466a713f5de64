#pragma once
// Starting the island with the user's session.

namespace orvi::sys {

// Whether the session starts this program at login.
bool autostart_enabled();
// Turns starting at login on or off; a failure leaves things as they were, silently.
void set_autostart(bool enabled);

} // namespace orvi::sys
