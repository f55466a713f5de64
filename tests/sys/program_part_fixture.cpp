// A part for the loader's test: one entry that answers a known number.

extern "C" __attribute__((visibility("default"))) int orvi_test_part_answer() {
    return 42;
}
