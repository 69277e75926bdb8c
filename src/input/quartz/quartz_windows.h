// The windows on screen as the window server stacks them, for telling whose
// window a click lands on.
#pragma once

namespace tivorn::input::quartz {

// Whether the front-most window on screen whose bounds hold the point
// (x, y), in global display coordinates (origin at the top-left of the main
// display, as events report it), belongs to this process. False where no
// window lies, where the window server does not answer (outside a login
// session) and where it names no owner. Any thread.
bool own_window_at(double x, double y);

}  // namespace tivorn::input::quartz
