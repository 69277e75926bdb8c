// A snapshot of the server's core keyboard mapping and the search for the
// key (and the modifiers to hold with it) that types a given keysym.
#pragma once

#include <optional>
#include <set>
#include <vector>

#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace tivorn::input::x11 {

// Where a keysym sits: the key to press and the modifier keys to hold
// around it (Shift and/or the level-3 shift, in press order).
struct Placement {
  KeyCode keycode = 0;
  std::vector<KeyCode> modifiers;
};

class Keymap {
 public:
  // Reads the mapping and the modifier map from the server.
  static Keymap fetch(Display* display);

  int min_keycode() const { return min_; }
  int max_keycode() const { return max_; }
  int per_keycode() const { return per_; }
  // The keysym in column col of keycode, NoSymbol outside the table.
  KeySym at(int keycode, int col) const;
  // The whole row of a keycode (per_keycode() keysyms).
  std::vector<KeySym> row(int keycode) const;
  bool is_modifier(int keycode) const { return modifier_keys_.count(keycode) > 0; }

  // The key typing `wanted` (any keysym for which `matches` holds) with the
  // fewest modifiers: plain, with Shift, with level 3, with level 3 + Shift.
  template <typename Match>
  std::optional<Placement> place(Match matches) const;
  // A key that types `keysym` without modifiers, for named keys: the first
  // key that has it in its first column, else in any column.
  std::optional<KeyCode> key_for(KeySym keysym) const;
  // A keycode with no keysym at all and no modifier role, not in `taken`;
  // searched from the top, where spare codes usually are.
  std::optional<KeyCode> spare(const std::set<KeyCode>& taken) const;

 private:
  std::optional<KeyCode> modifier_key(KeySym a, KeySym b) const;

  int min_ = 0;
  int max_ = -1;
  int per_ = 0;
  std::vector<KeySym> syms_;
  std::set<int> modifier_keys_;
};

// In the core mapping of an XKB server, columns 0/1 are group 1 levels 1/2
// (plain, Shift) and columns 4/5 are group 1 levels 3/4 (level-3 shift,
// level-3 shift + Shift).
template <typename Match>
std::optional<Placement> Keymap::place(Match matches) const {
  struct Column {
    int col;
    bool shift;
    bool level3;
  };
  constexpr Column columns[] = {{0, false, false}, {1, true, false}, {4, false, true}, {5, true, true}};
  const auto shift = modifier_key(XK_Shift_L, XK_Shift_R);
  const auto level3 = modifier_key(XK_ISO_Level3_Shift, XK_ISO_Level3_Shift);
  for (const auto& c : columns) {
    if (c.col >= per_) continue;
    if ((c.shift && !shift) || (c.level3 && !level3)) continue;
    for (int kc = min_; kc <= max_; ++kc) {
      const KeySym ks = at(kc, c.col);
      if (ks == NoSymbol || !matches(ks)) continue;
      Placement p;
      p.keycode = static_cast<KeyCode>(kc);
      if (c.level3) p.modifiers.push_back(*level3);
      if (c.shift) p.modifiers.push_back(*shift);
      return p;
    }
  }
  return std::nullopt;
}

}  // namespace tivorn::input::x11
