#pragma once
// The cloud-share server used until the user sets another; chosen when the program is built.

#include <string>

namespace orvi {

std::string default_share_server();

} // namespace orvi
