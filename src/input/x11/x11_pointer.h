// Where X's pointer is, as one query of the X server tells it, and whether
// X sees the pointer at all.
#pragma once

#include <X11/Xlib.h>

#include "input/pointer_guess.h"

namespace tivorn::input::x11 {

// Which kind of X server the display is. Under XWayland (rootless) the root
// window is never shown: the pointer is either over an X window or over a
// native Wayland one, where X cannot see it.
enum class Server { x, xwayland };

// X's pointer on the display's default screen. `known` is false where X
// does not see the pointer: on another screen of the display, or under
// XWayland over no X window; `point` is then where X last saw it.
//
// XWayland 22.1 (the sway rig in tests/wayland/) answers XQueryPointer over
// a native window with same_screen True, child None (the root window is the
// window under the pointer once the compositor has taken it away from every
// X surface) and the root coordinates the pointer had when it left the last
// X window. Over an X window child is that window's top-level.
SeenPointer read_pointer(Display* display, Server server);

}  // namespace tivorn::input::x11
