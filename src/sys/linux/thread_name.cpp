#include "sys/thread_name.h"

#include <pthread.h>

#include <string>

namespace orvi::sys {

void name_this_thread(const char* name) {
    // The kernel keeps 15 bytes and a terminator; a longer name is refused whole.
    std::string kept = std::string(name).substr(0, 15);
    pthread_setname_np(pthread_self(), kept.c_str());
}

} // namespace orvi::sys
