#pragma once
// One running copy per user session.

namespace orvi::sys {

// Claims the session-wide single-instance lock and holds it until the process ends.
// False only when another copy already holds it; any other failure lets start-up go on (true).
bool claim_single_instance();

} // namespace orvi::sys
