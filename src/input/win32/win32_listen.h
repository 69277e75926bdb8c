// Desktop-wide keyboard and mouse listeners over low-level hooks (the
// threads and their life cycle: win32_hook.h).
//
// Keyboard: presses and releases in order, auto-repeat as repeated presses;
// name/vk/char_ as described at describe_key (win32_listen_keys.h).
// Mouse: positions in physical pixels of the virtual desktop, as the hook
// gets them; the left/middle/right buttons by name, the side buttons as
// "button8" and "button9" (their numbers on X11); wheel notches as scroll
// steps of WHEEL_DELTA, dy > 0 up and dx > 0 right, the signs the
// facility's scroll() takes, fractional for fine-grained wheels.
#pragma once

#include <memory>

#include "input/facility.h"

namespace tivorn::input::win32 {

std::unique_ptr<Listener> make_keyboard_listener(KeyboardHandlers handlers);
std::unique_ptr<Listener> make_mouse_listener(MouseHandlers handlers);

}  // namespace tivorn::input::win32
