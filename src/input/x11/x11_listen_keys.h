// Turns a key code from an observed X key event into the facility's KeyEvent.
#pragma once

#include <X11/Xlib.h>

#include "input/facility.h"

namespace tivorn::input::x11 {

// Describes the key `keycode` as it acts under the modifier `state` that was
// in effect when it went down or up (the state field of the core event).
//
// - name: the named-key vocabulary (x11_keys.h). Modifier keys are named by
//   the keysym on their first level, so Shift+Alt still reports "alt_l" and
//   not the Meta_L the layout puts on the second level; other keys by what
//   they produce, so a keypad 7 with Num Lock on types "7" and is not "home".
// - vk: the keysym on the key's first level, with the lower-case Latin
//   letters reported by their capital keysym. Letters and digits then carry
//   the numbers 65…90 and 48…57 that key names fall back on.
// - char_: the text the key types at the current Shift/level state, Ctrl
//   left out (Shift+1 → "!", Ctrl+S → "s"); absent for keys that type no
//   printable character.
// - plain: the character of the key's first-level keysym ("1" for the key
//   of "!"), in the key's group; absent where that is no character.
KeyEvent describe_key(Display* display, unsigned keycode, unsigned state);

}  // namespace tivorn::input::x11
