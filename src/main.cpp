// Orvi Island: the process entry.

#include "program/island_start.h"

int main() {
    return orvi::island_main();
}
