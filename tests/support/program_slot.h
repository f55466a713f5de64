#pragma once
// A share of the machine for a test that runs a whole program (an X server, a D-Bus session, the
// island with its software-rendered GL). Held for the test's lifetime; at most a few such tests
// run at once on the machine, across every test process and build tree, so that on a loaded
// machine each one still gets the CPU it needs to start within its waits.

namespace orvi::testing {

class ProgramSlot {
public:
    // Blocks until one of the machine's slots is free (lock files in /tmp/orvi-program-slots).
    ProgramSlot();
    ~ProgramSlot();
    ProgramSlot(const ProgramSlot&) = delete;
    ProgramSlot& operator=(const ProgramSlot&) = delete;

    // How many of these tests may run at once: half the processors, at least two.
    static int slot_count();

private:
    int m_fd = -1;
};

} // namespace orvi::testing
