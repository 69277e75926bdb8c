// Desktop-wide keyboard and mouse listeners over listen-only event taps (the
// threads and their life cycle: quartz_tap.h).
//
// Keyboard: presses and releases in order, auto-repeat as repeated presses;
// name/vk/char_ as described at KeyDescriber (quartz_listen_keys.h).
// Mouse: positions in global display coordinates, as the facility takes
// them; the left, right and middle buttons by name, further buttons as
// "button8", "button9", ... (their numbers on X11); drags as moves; scroll
// steps in lines, dy > 0 up and dx > 0 right, the signs the facility's
// scroll() takes, fractional for fine-grained devices.
#pragma once

#include <memory>

#include "input/facility.h"

namespace tivorn::input::quartz {

std::unique_ptr<Listener> make_keyboard_listener(KeyboardHandlers handlers);
std::unique_ptr<Listener> make_mouse_listener(MouseHandlers handlers);

}  // namespace tivorn::input::quartz
