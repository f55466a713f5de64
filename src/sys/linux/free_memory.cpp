#include "sys/free_memory.h"

#include <malloc.h>

namespace orvi::sys {

void return_free_memory() {
    // glibc trims every arena, not just the top of the main heap.
    malloc_trim(0);
}

} // namespace orvi::sys
