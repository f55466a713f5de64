#pragma once
// The expanded island's top bar: logo mark, wordmark, the seven tab buttons and the pin toggle.

#include "app/tab.h"
#include "ui/paint.h"

#include <span>
#include <vector>

namespace orvi {

// The wordmark "Orvi": four letters in a 376 × 100 design box, each a list of convex polygons.
struct WordmarkLetter {
    float offset = 0; // x-offset of the letter in the box
    std::vector<std::vector<DesignPoint>> polygons;
};
std::span<const WordmarkLetter> wordmark_letters();

// The wordmark as one mesh: a design point (x, y) of a letter with offset o goes to
// (left + 2 + (x + o)·0.13, middle − 6.5 + y·0.13), coloured ramp_color(((x + o)/376 + y/100)·0.5)
// with alpha 255·o_alpha; each polygon is a fan from its first point.
Mesh wordmark_mesh(float left, float middle, float alpha);

// Draws the bar in a row of its own; a tab button click sets `tab`, the pin toggle inverts `pinned`.
void top_bar(bool &pinned, Tab &tab);
// The pin button; a click inverts `pinned`. Returns true when clicked.
bool pin_toggle(bool &pinned);

} // namespace orvi
