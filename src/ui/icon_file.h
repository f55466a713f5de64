#pragma once
// The program's icon as a Windows icon file, drawn from the logo mark at the sizes Explorer, the
// taskbar and Alt+Tab ask for.

#include <string>

namespace orvi {

// An .ico file holding the mark at 16, 20, 24, 32, 40, 48, 64 and 256 pixels, each a 32-bit
// bitmap with straight alpha.
std::string island_icon_file();

} // namespace orvi
