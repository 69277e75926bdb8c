// How the uinput back end types a character: the evdev key that types it in
// the user's active layout, and the modifier keys to hold around it. The
// compositor turns evdev codes into characters through its own keymap, so the
// lookup has to use that same keymap (uinput_xkb.h reads it with
// libxkbcommon; tests give a table of their own).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace tivorn::input::uinput {

struct Stroke {
  std::uint16_t code = 0;                 // evdev key code
  std::vector<std::uint16_t> modifiers;   // pressed in this order, released in reverse
  bool operator==(const Stroke&) const = default;
};

class CharacterKeys {
 public:
  virtual ~CharacterKeys() = default;
  // The key for a Unicode code point, or nothing when the layout has none.
  // May fail with input::Error when the layout cannot be read.
  virtual std::optional<Stroke> find(char32_t character) = 0;
};

}  // namespace tivorn::input::uinput
