#include "sys/free_memory.h"

namespace orvi::sys {

// The C runtime's heap returns whole free regions to the system by itself.
void return_free_memory() {}

} // namespace orvi::sys
