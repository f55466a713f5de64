#pragma once
// The "Clipboard" tab.

namespace orvi {

struct App;

// The filter row with its toolbar.
void clip_filter(App& app);
// The rows (or the empty hint); creates thumbnails and performs the row actions.
void clip_list(App& app, double t);

} // namespace orvi
