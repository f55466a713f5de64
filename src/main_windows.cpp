// Orvi Island: the process entry of the Windows build, which is linked with -municode.

#include "program/island_start.h"

int wmain() {
    return orvi::island_main();
}
