// The named special keys of the Mac facility: lower-case name ↔ virtual key
// code (the kVK_ codes, fixed places on the keyboard whatever the layout),
// with the modifier flag that a modifier key sets. The listeners report keys
// by the same names that the facility presses.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "apple_quartz.h"

namespace tivorn::input::quartz {

struct NamedKey {
  std::string_view name;
  CGKeyCode code;
  CGEventFlags flag;  // the modifier flag it sets; 0 for other keys
};

// The table entry of a name, or nullptr when the table lacks it.
const NamedKey* named_key(std::string_view lower_name);

// Preferred name of a key code (sided names for modifiers: "ctrl_r", never
// the bare alias "ctrl"). Nothing for the keys of ordinary characters.
std::optional<std::string> name_for_code(CGKeyCode code);

// The modifier flag a key sets while it is down (Shift, Control, Option,
// Command, on either side); 0 for every other key, Caps Lock included.
CGEventFlags modifier_flag(CGKeyCode code);

inline constexpr CGKeyCode CAPS_LOCK_CODE = kVK_CapsLock;

}  // namespace tivorn::input::quartz
