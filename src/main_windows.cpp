// Orvi Island: the process entry of the Windows build, which is linked with -municode.

#include "app/island.h"

int wmain() {
    return orvi::island_main();
}
