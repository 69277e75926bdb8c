// Key names and key combinations ("ctrl+shift+s"): their canonical form,
// their German labels, and the tracker that makes combos of a listener's
// presses and releases.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "input/facility.h"

namespace tivorn {

// The canonical modifiers, in combo order.
inline const std::vector<std::string> MODIFIERS = {"ctrl", "alt", "shift", "cmd"};

// Key name of a modifier key (as the listener reports it) → canonical modifier,
// or nothing for any other name.
std::optional<std::string> modifier_alias(std::string_view key_name);

// Stable lower-case name of a key event, or nothing.
std::optional<std::string> key_name(const KeyEvent& key);
// Canonical combo text; never fails.
std::string normalize_combo(std::string_view combo);
// German display text of a combo ("Strg + Umschalt + S", "—" when empty).
std::string pretty_combo(std::string_view combo);
// The parts of a combo between its "+" signs; a trailing "++" is the plus
// key itself ("ctrl++" → "ctrl", "+").
std::vector<std::string_view> combo_parts(std::string_view combo);

namespace detail {

// Follows one keyboard listener's presses and releases and emits a combo each
// time a non-modifier key goes down (auto-repeat presses emit nothing).
// Held keys are known by their key code, so that a release matches its press
// whatever modifiers changed in between; modifiers by their names.
class ComboTracker {
 public:
  explicit ComboTracker(std::function<void(const std::string&)> emit);
  void press(const KeyEvent& key);
  void release(const KeyEvent& key);

 private:
  // The key code of a held key, or its name where the listener gives no code.
  using HeldKey = std::variant<long, std::string>;
  static HeldKey held_id(const KeyEvent& key, const std::string& name);

  std::function<void(const std::string&)> emit;
  std::set<std::string> mods;
  std::set<HeldKey> down;
};

}  // namespace detail

}  // namespace tivorn
