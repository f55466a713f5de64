#pragma once
// Numbers and colours as the edited copy's content streams write them.

#include "pdfedit/annotation.h"

#include <string>

namespace orvi {

// Three decimals, then the trailing zeros and a trailing point removed: 12, 0.35, 0.004, 2.5;
// "-0" and "" become "0".
std::string pdf_number(float value);

// The colour's three channels over 255, each written by pdf_number, separated by blanks.
std::string pdf_rgb(const MarkColor& color);

} // namespace orvi
