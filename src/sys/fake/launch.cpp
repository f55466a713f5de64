/*
 * Appends each launch to one process-wide list under a mutex, so launches from several threads are
 * all kept and tests read back a copy.
 */
#include "sys/fake/launch.h"
#include "sys/launch.h"

#include <mutex>

namespace orvi::sys {

namespace {

std::mutex g_mutex;
std::vector<int> g_launched;

} // namespace

void launch_tool(int n) {
    std::lock_guard lock(g_mutex);
    g_launched.push_back(n);
}

std::vector<int> launched_tools_for_testing() {
    std::lock_guard lock(g_mutex);
    return g_launched;
}

void clear_launched_tools_for_testing() {
    std::lock_guard lock(g_mutex);
    g_launched.clear();
}

} // namespace orvi::sys
