// The keyboard layout that is current on the Mac, read through
// UCKeyTranslate from the copy that quartz_layout_watch.h keeps: what a key
// types under given modifiers, and which key and modifiers type a given
// character.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "apple_quartz.h"
#include "input/quartz/quartz_layout_watch.h"

namespace tivorn::input::quartz {

// The modifier state that UCKeyTranslate takes (EventModifiers shifted
// right by 8).
inline constexpr uint32_t SHIFT_STATE = shiftKey >> 8;
inline constexpr uint32_t OPTION_STATE = optionKey >> 8;
inline constexpr uint32_t CAPS_LOCK_STATE = alphaLock >> 8;

class KeyboardLayout {
 public:
  // The layout current at this moment (as far as this thread can know it,
  // see current_layout); one without Unicode key data (rare input methods),
  // or none known yet, types nothing.
  KeyboardLayout();

  // What the key types with the modifier state, on its own (no accent
  // pending). A dead key gives its accent when `dead_keys_give_accent`,
  // else nothing, and `dead` says whether it was one.
  std::u16string typed(CGKeyCode code, uint32_t modifiers, bool dead_keys_give_accent,
                       bool* dead = nullptr) const;

 private:
  std::shared_ptr<const LayoutCopy> copy_;
  const UCKeyboardLayout* data_ = nullptr;  // inside copy_
};

// The key that types `units` (one character) and whether Shift and Option
// must be held for it; dead keys are never chosen, since they type nothing
// until the next key. Keys of the main block before those of the keypad,
// fewer modifiers before more.
struct Placement {
  CGKeyCode code;
  bool shift;
  bool option;
};
std::optional<Placement> place(const KeyboardLayout& layout, const std::u16string& units);

}  // namespace tivorn::input::quartz
