// The displays, for synthesized pointer input: Quartz's global display
// coordinates have their origin at the top-left of the main display, y
// grows downwards, and the other displays may lie at negative coordinates.
#pragma once

#include <vector>

#include "apple_quartz.h"

namespace tivorn::input::quartz {

// The bounds of every active display.
std::vector<CGRect> display_bounds();

// The nearest pixel on a display to (x, y): a point on a display stays where
// it is, one beyond the edge or in a gap between displays goes to the
// nearest display's nearest pixel. Without any display, the point itself.
CGPoint clamp_to_displays(int x, int y);

}  // namespace tivorn::input::quartz
