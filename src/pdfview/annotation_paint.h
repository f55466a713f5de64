#pragma once
// Drawing one mark over its page on screen.

#include "pdfedit/annotation.h"

#include <imgui.h>

namespace orvi {

// Draws `mark` over the page shown in [min, max] at `zoom` screen points per PDF point; the
// painter is clipped to the page.
void paint_annotation(ImVec2 min, ImVec2 max, ImDrawList* painter, float zoom, const Annotation& mark);

} // namespace orvi
