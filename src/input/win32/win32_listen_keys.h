// What a low-level keyboard hook event means as a KeyEvent.
#pragma once

#include <windows.h>

#include <optional>
#include <vector>

#include "input/facility.h"

namespace tivorn::input::win32 {

// One key as the listener reports it: the event and whether it went down.
struct KeyReport {
  KeyEvent key;
  bool pressed = false;
};

// Reads the keys of one listener in order; it keeps what the hook alone
// does not say (Caps Lock's state, the first half of a surrogate pair, a
// left Ctrl that may turn out to be AltGr's). Used on the hook thread,
// inside the hook, so it only reads state.
class KeyDescriber {
 public:
  KeyDescriber();

  // What this hook event gives to report, in order: usually one key, none
  // for the first half of a surrogate pair and for the left Ctrl that
  // Windows adds to AltGr, and two when a held-back left Ctrl proves to be
  // the user's own.
  //
  // vk: the virtual key code (letters 65–90, digits 48–57, modifiers with
  // their side); name: the named-key table's name of that code; char_: the
  // text the key types in the layout of the window in front, at the Shift,
  // Caps Lock and AltGr state of the moment but without the effect of Ctrl,
  // read with ToUnicodeEx so that an accent pending in a dead-key sequence
  // stays pending (a dead key itself gives its accent); plain: the key's
  // character without any modifier, from the layout's table (letters in
  // lower case, a dead key its accent). Unicode input
  // (VK_PACKET) gives its character; the first half of a surrogate pair gives
  // nothing until its second half comes.
  std::vector<KeyReport> describe(const KBDLLHOOKSTRUCT& key, bool pressed);

 private:
  KeyEvent describe_key(const KBDLLHOOKSTRUCT& key, bool pressed);

  bool caps_lock_on_ = false;
  bool caps_lock_down_ = false;
  char16_t high_surrogate_ = 0;
  // A left Ctrl press held back until the next key tells whether it was
  // AltGr's (the right Alt follows at once) or the user's.
  std::optional<KeyReport> held_ctrl_;
  DWORD held_ctrl_time_ = 0;
  // AltGr's own Ctrl is down: its release is not reported either.
  bool altgr_ctrl_down_ = false;
};

}  // namespace tivorn::input::win32
