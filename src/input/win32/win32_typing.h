// How a key is typed on Windows: a named key on its virtual key code; a
// character on the key that types it in the keyboard layout of the window in
// front, with the Shift/AltGr state that key needs (Caps Lock counted in,
// modifiers already held left alone); and a character that no key of the
// layout types, or only a dead key does, as Unicode input (KEYEVENTF_UNICODE).
#pragma once

#include "input/facility.h"
#include "input/win32/win32_send.h"

namespace tivorn::input::win32 {

struct Strokes {
  Inputs press;    // modifiers down, then the key
  Inputs repeat;   // the key alone, as auto-repeat sends it while held
  Inputs release;  // the key up, then the modifiers in reverse order
  Inputs key_up;   // the key up alone, for a key this process did not press
};

// Fails with input::Error for a name outside the named-key table and for
// characters that cannot be typed at all (control characters, surrogates).
Strokes strokes_for(const Key& key);

// The keyboard layout of the window in front (whose thread receives typed
// keys), or this thread's when there is none.
HKL foreground_layout();

}  // namespace tivorn::input::win32
