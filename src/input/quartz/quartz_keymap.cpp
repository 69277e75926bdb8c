#include "input/quartz/quartz_keymap.h"

namespace tivorn::input::quartz {

namespace {

// The largest virtual key code of a Mac keyboard.
constexpr CGKeyCode LAST_CODE = 0x7F;

// The numeric keypad: its decimal point, operators, Clear, Enter, equals and
// digits (kVK_ANSI_Keypad*).
bool on_keypad(CGKeyCode code) {
  switch (code) {
    case 0x41: case 0x43: case 0x45: case 0x47: case 0x4B: case 0x4C: case 0x4E: case 0x51:
    case 0x5B: case 0x5C:
      return true;
    default:
      return code >= 0x52 && code <= 0x59;
  }
}

}  // namespace

KeyboardLayout::KeyboardLayout() : copy_(current_layout()) {
  if (copy_ && !copy_->key_data.empty()) data_ = reinterpret_cast<const UCKeyboardLayout*>(copy_->key_data.data());
}

std::u16string KeyboardLayout::typed(CGKeyCode code, uint32_t modifiers, bool dead_keys_give_accent,
                                     bool* dead) const {
  if (dead) *dead = false;
  if (!data_) return {};
  UniChar buffer[8];
  UniCharCount length = 0;
  uint32_t dead_state = 0;
  const OptionBits options = dead_keys_give_accent ? static_cast<OptionBits>(kUCKeyTranslateNoDeadKeysMask) : 0;
  if (UCKeyTranslate(data_, code, kUCKeyActionDown, modifiers, copy_->keyboard_type, options, &dead_state, 8,
                     &length, buffer) != 0)
    return {};
  if (length == 0 && dead_state != 0 && dead) *dead = true;
  return std::u16string(reinterpret_cast<const char16_t*>(buffer), length);
}

std::optional<Placement> place(const KeyboardLayout& layout, const std::u16string& units) {
  const Placement levels[] = {{0, false, false}, {0, true, false}, {0, false, true}, {0, true, true}};
  for (bool keypad : {false, true}) {
    for (const Placement& level : levels) {
      const uint32_t modifiers = (level.shift ? SHIFT_STATE : 0) | (level.option ? OPTION_STATE : 0);
      for (CGKeyCode code = 0; code <= LAST_CODE; ++code) {
        if (on_keypad(code) != keypad) continue;
        bool dead = false;
        if (layout.typed(code, modifiers, false, &dead) == units && !dead)
          return Placement{code, level.shift, level.option};
      }
    }
  }
  return std::nullopt;
}

}  // namespace tivorn::input::quartz
