#pragma once
// The program's start: one copy per session, the island's window, and the App built in it with
// every service and panel of the modules below.

#include "base/repaint.h"
#include "ui/shell.h"

#include <memory>

namespace orvi {

struct App;

// Runs the island until its window closes; the process's exit status. A second copy returns 0 at
// once; a window system that cannot start gives "Error: …" on the standard error stream and 1.
int island_main();

// Builds the App: fonts and theme, the background services, the saved data, ORVI_TAB.
std::unique_ptr<App> app_new(RepaintHandle ctx);

// The toolkit's creator: the App wrapped as the window's application.
std::unique_ptr<ui::Application> create_app(ui::CreationContext& context);

} // namespace orvi
