// The keymap of Tivorn's virtual keyboard on a wlroots compositor. There is
// no layout to fit: every keysym Tivorn types gets a keycode of its own at
// the first level, so no key ever needs Shift or AltGr to type its
// character. The named keys and printable ASCII keep fixed keycodes; any
// other character borrows a spare keycode, the one used longest ago that is
// not held, and the keymap is sent again.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace tivorn::input::wlr {

// xkb keycodes (evdev codes + 8). X programs under XWayland know keycodes up
// to 255 only.
inline constexpr std::uint32_t FIRST_KEYCODE = 9;
inline constexpr std::uint32_t LAST_KEYCODE = 255;

class KeySlots {
 public:
  // The keysyms in `fixed` get the first keycodes, in order, for good.
  explicit KeySlots(const std::vector<std::uint32_t>& fixed);

  struct Placed {
    std::uint32_t keycode = 0;
    bool keymap_changed = false;  // the keymap must be sent again
  };
  // The keycode that types `keysym`, given one when it has none; `held`
  // says which keycodes are pressed and must keep their keysym. Fails with
  // input::Error when every spare keycode is held.
  Placed place(std::uint32_t keysym, const std::function<bool(std::uint32_t keycode)>& held);

  std::optional<std::uint32_t> keycode_of(std::uint32_t keysym) const;
  // The keymap in xkb's text form, as source for compile_keymap().
  std::string source() const;

 private:
  std::vector<std::uint32_t> keysyms_;  // by keycode - FIRST_KEYCODE; 0: free
  std::vector<std::uint64_t> last_use_;
  std::size_t fixed_count_ = 0;
  std::uint64_t clock_ = 0;
};

// A keymap compiled by libxkbcommon, with the modifier state of the keys
// pressed on it.
class Keymap {
 public:
  // Fails with input::Error when the source does not compile.
  explicit Keymap(const std::string& source);
  ~Keymap();
  Keymap(const Keymap&) = delete;
  Keymap& operator=(const Keymap&) = delete;

  // The whole keymap as text with nothing left to include, for the
  // compositor.
  std::string text() const;
  // The keysym the key types at the current modifier state.
  std::uint32_t keysym(std::uint32_t keycode) const;

  // Modifier state after a key went down or up: what
  // zwp_virtual_keyboard_v1.modifiers carries.
  struct Modifiers {
    std::uint32_t depressed = 0, latched = 0, locked = 0, group = 0;
    bool operator==(const Modifiers&) const = default;
  };
  Modifiers update(std::uint32_t keycode, bool down);
  Modifiers modifiers() const;
  // The mask of a modifier by its xkb name ("Shift", "Control", "Mod1", …).
  std::uint32_t mask(const char* name) const;

 private:
  xkb_context* context_ = nullptr;
  xkb_keymap* keymap_ = nullptr;
  xkb_state* state_ = nullptr;
};

}  // namespace tivorn::input::wlr
