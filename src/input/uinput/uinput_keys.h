// The named special keys of the uinput back end: lower-case name → evdev key
// code. Compositors read evdev codes through the standard evdev keymap, so a
// named key needs no lookup in the user's layout. The names are those of the
// X11 table.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tivorn::input::uinput {

std::optional<std::uint16_t> key_code_for_name(std::string_view lower_name);

// The key codes the virtual keyboard announces: every code of a standard
// keyboard and its media keys (1…255), so that any key of a layout can be
// pressed.
inline constexpr std::uint16_t FIRST_KEYBOARD_CODE = 1;
inline constexpr std::uint16_t LAST_KEYBOARD_CODE = 255;

}  // namespace tivorn::input::uinput
