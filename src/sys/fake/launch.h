#pragma once
// The recording quick-launch facility for tests: launch_tool only notes the tile number.

#include <vector>

namespace orvi::sys {

std::vector<int> launched_tools_for_testing();
void clear_launched_tools_for_testing();

} // namespace orvi::sys
