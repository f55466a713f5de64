/*
 * Replaces Xlib's process-wide I/O error handler and supplies an exit handler that sets the
 * caller's flag.
 */
#include "sys/linux/x_connection_loss.h"

namespace orvi::sys {

namespace {

int returning_io_error_handler(Display*) {
    return 0;
}

} // namespace

void let_x_io_errors_return() {
    XSetIOErrorHandler(returning_io_error_handler);
}

void mark_x_connection_lost(Display*, void* lost) {
    // The flag must outlive the connection, as only its address is passed.
    static_cast<std::atomic<bool>*>(lost)->store(true);
}

} // namespace orvi::sys
