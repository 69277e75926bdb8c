#include "input/uinput/uinput_keys.h"

#include <linux/input-event-codes.h>

namespace tivorn::input::uinput {

namespace {

struct NamedKey {
  std::string_view name;
  std::uint16_t code;
};

// The Menu key is KEY_COMPOSE in evdev (<MENU> in xkb); Print is KEY_SYSRQ;
// Alt Gr is the right Alt key, which layouts map to the level-3 shift.
constexpr NamedKey NAMED_KEYS[] = {
    {"space", KEY_SPACE},
    {"enter", KEY_ENTER},
    {"tab", KEY_TAB},
    {"esc", KEY_ESC},
    {"backspace", KEY_BACKSPACE},
    {"delete", KEY_DELETE},
    {"insert", KEY_INSERT},
    {"home", KEY_HOME},
    {"end", KEY_END},
    {"page_up", KEY_PAGEUP},
    {"page_down", KEY_PAGEDOWN},
    {"up", KEY_UP},
    {"down", KEY_DOWN},
    {"left", KEY_LEFT},
    {"right", KEY_RIGHT},
    {"caps_lock", KEY_CAPSLOCK},
    {"num_lock", KEY_NUMLOCK},
    {"scroll_lock", KEY_SCROLLLOCK},
    {"print_screen", KEY_SYSRQ},
    {"pause", KEY_PAUSE},
    {"menu", KEY_COMPOSE},
    {"f1", KEY_F1},
    {"f2", KEY_F2},
    {"f3", KEY_F3},
    {"f4", KEY_F4},
    {"f5", KEY_F5},
    {"f6", KEY_F6},
    {"f7", KEY_F7},
    {"f8", KEY_F8},
    {"f9", KEY_F9},
    {"f10", KEY_F10},
    {"f11", KEY_F11},
    {"f12", KEY_F12},
    {"f13", KEY_F13},
    {"f14", KEY_F14},
    {"f15", KEY_F15},
    {"f16", KEY_F16},
    {"f17", KEY_F17},
    {"f18", KEY_F18},
    {"f19", KEY_F19},
    {"f20", KEY_F20},
    {"ctrl_l", KEY_LEFTCTRL},
    {"ctrl_r", KEY_RIGHTCTRL},
    {"ctrl", KEY_LEFTCTRL},
    {"alt_l", KEY_LEFTALT},
    {"alt_r", KEY_RIGHTALT},
    {"alt_gr", KEY_RIGHTALT},
    {"alt", KEY_LEFTALT},
    {"shift_l", KEY_LEFTSHIFT},
    {"shift_r", KEY_RIGHTSHIFT},
    {"shift", KEY_LEFTSHIFT},
    {"cmd_l", KEY_LEFTMETA},
    {"cmd_r", KEY_RIGHTMETA},
    {"cmd", KEY_LEFTMETA},
    {"media_play_pause", KEY_PLAYPAUSE},
    {"media_stop", KEY_STOPCD},
    {"media_next", KEY_NEXTSONG},
    {"media_previous", KEY_PREVIOUSSONG},
    {"media_volume_up", KEY_VOLUMEUP},
    {"media_volume_down", KEY_VOLUMEDOWN},
    {"media_volume_mute", KEY_MUTE},
};

}  // namespace

std::optional<std::uint16_t> key_code_for_name(std::string_view lower_name) {
  for (const auto& key : NAMED_KEYS)
    if (key.name == lower_name) return key.code;
  return std::nullopt;
}

}  // namespace tivorn::input::uinput
