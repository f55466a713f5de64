#pragma once
// The program's start: one copy per session, the island's window, and the App built in it with
// every service and panel of the modules below.

#include "base/repaint.h"
#include "ui/shell.h"

#include <functional>
#include <memory>
#include <vector>

namespace orvi {

struct App;

// Runs the island until its window closes; the process's exit status. A second copy returns 0 at
// once; a window system that cannot start gives "Error: …" on the standard error stream and 1.
int island_main();

// What start-up leaves until the island's first frame has been drawn, in order.
using AfterFirstFrame = std::vector<std::move_only_function<void()>>;

// Builds the App: fonts and theme, the background services, the saved data, ORVI_TAB. What can
// wait until the window is on screen goes into `later`. Fonts already baked by `early` are taken
// when they fit the window.
std::unique_ptr<App> app_new(RepaintHandle ctx, AfterFirstFrame& later, const ui::EarlyFonts* early = nullptr);

// The toolkit's creator: the App wrapped as the window's application.
std::unique_ptr<ui::Application> create_app(ui::CreationContext& context);

} // namespace orvi
