// What a keyboard event from an event tap means as KeyEvents.
#pragma once

#include <set>
#include <utility>
#include <vector>

#include "apple_quartz.h"
#include "input/facility.h"

namespace tivorn::input::quartz {

// Reads the keys of one listener in order, on its thread; it keeps what a
// single event does not say (which modifier keys are down).
class KeyDescriber {
 public:
  // The presses (true) and releases (false) that the event makes, in order:
  //
  // - key down and up: one press or release; a key held down repeats as
  //   further presses;
  // - a modifier key (kCGEventFlagsChanged): a press when its flag comes on
  //   or the key was not down yet, a release when the flag goes off or the
  //   key was down already (two Shift keys share one flag);
  // - Caps Lock, which Quartz reports once per toggle: a press and a release.
  //
  // name: the named-key table's name of the key code; vk: letters and digits
  // by the capital letter or digit that their key types without modifiers
  // in the current layout (65–90, 48–57), every other key by 0x1000 plus its
  // key code, so that no key code reads as a letter; char_: the text the key
  // types in the current layout at the Shift, Option and Caps Lock state of
  // the event, without the effect of Control and Command, a dead key giving
  // its accent; absent for keys that type no printable character.
  std::vector<std::pair<bool, KeyEvent>> describe(CGEventType type, CGKeyCode code, CGEventFlags flags);

 private:
  std::set<CGKeyCode> modifiers_down_;
};

}  // namespace tivorn::input::quartz
