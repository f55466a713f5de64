// Orvi Island: the process entry.

#include "app/island.h"

int main() {
    return orvi::island_main();
}
