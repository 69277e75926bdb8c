// Characters through an xkb keymap (libxkbcommon): the key and level that
// type a character in the active layout, and the modifier keys that reach
// that level, as evdev codes for the virtual keyboard.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <xkbcommon/xkbcommon.h>

#include "input/uinput/uinput_typing.h"

namespace tivorn::input::uinput {

class XkbCharacterKeys : public CharacterKeys {
 public:
  using Loader = std::function<xkb_keymap*()>;            // a new reference, or null
  using ActiveLayout = std::function<xkb_layout_index_t(xkb_keymap*)>;

  // `load` gives the keymap, once at the start and again when a character
  // is missing or the active layout lies beyond the keymap (the user may
  // have changed layouts); `active` the layout
  // (xkb group) of that keymap in use, asked for each character; without
  // it the first layout. Fails with input::Error
  // when the first load gives nothing.
  XkbCharacterKeys(Loader load, ActiveLayout active);
  ~XkbCharacterKeys() override;
  XkbCharacterKeys(const XkbCharacterKeys&) = delete;
  XkbCharacterKeys& operator=(const XkbCharacterKeys&) = delete;

  std::optional<Stroke> find(char32_t character) override;

  // A keymap compiled from rules, model, layout, variant and options; empty
  // texts take libxkbcommon's defaults (and the XKB_DEFAULT_* variables).
  // Null when the keymap does not compile.
  static xkb_keymap* keymap_from_names(const std::string& layout = {}, const std::string& variant = {});

 private:
  void adopt(xkb_keymap* keymap);
  std::optional<Stroke> search(char32_t character, xkb_layout_index_t layout) const;

  Loader load_;
  ActiveLayout active_;
  xkb_keymap* keymap_ = nullptr;
  // For each real modifier, the evdev code of a key that sets it alone.
  std::array<std::optional<std::uint16_t>, 8> modifier_keys_{};
};

}  // namespace tivorn::input::uinput
