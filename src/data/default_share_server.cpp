#include "data/default_share_server.h"

#ifndef ORVI_DEFAULT_SHARE_SERVER
#error "the build gives the default share server (CMake cache variable ORVI_SHARE_SERVER)"
#endif

namespace orvi {

std::string default_share_server() {
    return ORVI_DEFAULT_SHARE_SERVER;
}

} // namespace orvi
