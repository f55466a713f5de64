#pragma once
// The LAN peer of the test between the Linux and the Windows build (wire_peer.cpp).

#include <string>
#include <vector>

namespace orvi::testing {

// Runs the peer with the program's arguments as UTF-8 (args[0] is the program); never returns
// unless the arguments are wrong.
int wire_peer_main(const std::vector<std::string>& args);

} // namespace orvi::testing
