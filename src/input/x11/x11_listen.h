// Desktop-wide keyboard and mouse listeners over the X RECORD extension.
//
// start() returns once the server records, so every input after it is seen;
// stop() is prompt from any thread (no waiting for the next event) and no
// handler runs after it returns, unless it was called from a handler.
// Failures (no display, no RECORD) are input::Error with a German message.
//
// Keyboard: presses and releases in order, auto-repeat as repeated presses;
// name/vk/char_ as described at describe_key (x11_listen_keys.h): vk is the
// key's first-level keysym, letters by their capital keysym.
// Mouse: buttons 1/2/3 as "left"/"middle"/"right", buttons from 8 up as
// "button8", …; wheel buttons 4/5/6/7 as scroll steps dy +1 / dy -1 /
// dx -1 / dx +1, the signs the facility's scroll() takes.
#pragma once

#include <memory>

#include "input/facility.h"

namespace tivorn::input::x11 {

std::unique_ptr<Listener> make_keyboard_listener(KeyboardHandlers handlers);
std::unique_ptr<Listener> make_mouse_listener(MouseHandlers handlers);

}  // namespace tivorn::input::x11
