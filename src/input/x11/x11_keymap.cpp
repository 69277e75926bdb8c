#include "input/x11/x11_keymap.h"

#include <X11/keysym.h>

namespace tivorn::input::x11 {

Keymap Keymap::fetch(Display* display) {
  Keymap map;
  XDisplayKeycodes(display, &map.min_, &map.max_);
  const int count = map.max_ - map.min_ + 1;
  KeySym* syms = XGetKeyboardMapping(display, static_cast<KeyCode>(map.min_), count, &map.per_);
  if (syms != nullptr) {
    map.syms_.assign(syms, syms + static_cast<std::size_t>(count) * map.per_);
    XFree(syms);
  } else {
    map.per_ = 0;
  }
  if (XModifierKeymap* mods = XGetModifierMapping(display)) {
    for (int i = 0; i < 8 * mods->max_keypermod; ++i)
      if (mods->modifiermap[i] != 0) map.modifier_keys_.insert(mods->modifiermap[i]);
    XFreeModifiermap(mods);
  }
  return map;
}

KeySym Keymap::at(int keycode, int col) const {
  if (keycode < min_ || keycode > max_ || col < 0 || col >= per_) return NoSymbol;
  return syms_[static_cast<std::size_t>(keycode - min_) * per_ + col];
}

std::vector<KeySym> Keymap::row(int keycode) const {
  std::vector<KeySym> out;
  for (int col = 0; col < per_; ++col) out.push_back(at(keycode, col));
  return out;
}

std::optional<KeyCode> Keymap::key_for(KeySym keysym) const {
  for (int col = 0; col < per_; ++col)
    for (int kc = min_; kc <= max_; ++kc)
      if (at(kc, col) == keysym) return static_cast<KeyCode>(kc);
  return std::nullopt;
}

std::optional<KeyCode> Keymap::modifier_key(KeySym a, KeySym b) const {
  for (int kc = min_; kc <= max_; ++kc)
    if ((at(kc, 0) == a || at(kc, 0) == b) && is_modifier(kc)) return static_cast<KeyCode>(kc);
  return std::nullopt;
}

std::optional<KeyCode> Keymap::spare(const std::set<KeyCode>& taken) const {
  // Keycodes below 8 do not exist; 8…255 is the core protocol's range.
  for (int kc = max_; kc >= min_ && kc >= 8; --kc) {
    if (is_modifier(kc) || taken.count(static_cast<KeyCode>(kc)) > 0) continue;
    bool empty = true;
    for (int col = 0; col < per_ && empty; ++col) empty = at(kc, col) == NoSymbol;
    if (empty) return static_cast<KeyCode>(kc);
  }
  return std::nullopt;
}

}  // namespace tivorn::input::x11
