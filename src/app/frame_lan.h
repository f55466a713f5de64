#pragma once
// The frame's LAN step: announcements of LAN events and the hold for waiting offers.

namespace orvi {

struct App;

void take_lan_reports(App &app, double t);

} // namespace orvi
