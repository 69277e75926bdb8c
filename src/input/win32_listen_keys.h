// What a low-level keyboard hook event means as a KeyEvent.
#pragma once

#include <windows.h>

#include <optional>

#include "input/facility.h"

namespace tivorn::input::win32 {

// Reads the keys of one listener in order; it keeps what the hook alone
// does not say (Caps Lock's state, the first half of a surrogate pair).
// Used on the hook thread, inside the hook, so it only reads state.
class KeyDescriber {
 public:
  KeyDescriber();

  // vk: the virtual key code (letters 65–90, digits 48–57, modifiers with
  // their side); name: the named-key table's name of that code; char_: the
  // text the key types in the layout of the window in front, at the Shift,
  // Caps Lock and AltGr state of the moment but without the effect of Ctrl,
  // read with ToUnicodeEx so that an accent pending in a dead-key sequence
  // stays pending (a dead key itself gives its accent). Unicode input
  // (VK_PACKET) gives its character; the first half of a surrogate pair gives
  // nothing until its second half comes. The left Ctrl that Windows adds to
  // AltGr gives nothing at all.
  std::optional<KeyEvent> describe(const KBDLLHOOKSTRUCT& key, bool pressed);

 private:
  bool caps_lock_on_ = false;
  bool caps_lock_down_ = false;
  char16_t high_surrogate_ = 0;
};

}  // namespace tivorn::input::win32
