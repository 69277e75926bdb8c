// Desktop-wide keyboard and mouse listeners over the X RECORD extension.
#pragma once

#include <memory>

#include "input/facility.h"

namespace tivorn::input::x11 {

std::unique_ptr<Listener> make_keyboard_listener(KeyboardHandlers handlers);
std::unique_ptr<Listener> make_mouse_listener(MouseHandlers handlers);

}  // namespace tivorn::input::x11
