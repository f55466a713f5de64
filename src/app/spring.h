#pragma once
// One animated dimension of the pill.

namespace orvi {

struct Spring {
    float value = 0;    // points
    float velocity = 0; // points per second
};

} // namespace orvi
