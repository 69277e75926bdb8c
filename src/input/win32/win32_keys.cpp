#include "input/win32/win32_keys.h"

#include <windows.h>

namespace tivorn::input::win32 {

namespace {

// Sided modifier names come before their bare aliases so that the reverse
// lookup reports the side. "alt_gr" is the right Alt key: on layouts with
// AltGr, Windows itself adds the left Ctrl that goes with it.
constexpr NamedKey NAMED_KEYS[] = {
    {"space", VK_SPACE, false},
    {"enter", VK_RETURN, false},
    {"tab", VK_TAB, false},
    {"esc", VK_ESCAPE, false},
    {"backspace", VK_BACK, false},
    {"delete", VK_DELETE, true},
    {"insert", VK_INSERT, true},
    {"home", VK_HOME, true},
    {"end", VK_END, true},
    {"page_up", VK_PRIOR, true},
    {"page_down", VK_NEXT, true},
    {"up", VK_UP, true},
    {"down", VK_DOWN, true},
    {"left", VK_LEFT, true},
    {"right", VK_RIGHT, true},
    {"caps_lock", VK_CAPITAL, false},
    {"num_lock", VK_NUMLOCK, true},
    {"scroll_lock", VK_SCROLL, false},
    {"print_screen", VK_SNAPSHOT, true},
    {"pause", VK_PAUSE, false},
    {"menu", VK_APPS, true},
    {"f1", VK_F1, false},
    {"f2", VK_F2, false},
    {"f3", VK_F3, false},
    {"f4", VK_F4, false},
    {"f5", VK_F5, false},
    {"f6", VK_F6, false},
    {"f7", VK_F7, false},
    {"f8", VK_F8, false},
    {"f9", VK_F9, false},
    {"f10", VK_F10, false},
    {"f11", VK_F11, false},
    {"f12", VK_F12, false},
    {"f13", VK_F13, false},
    {"f14", VK_F14, false},
    {"f15", VK_F15, false},
    {"f16", VK_F16, false},
    {"f17", VK_F17, false},
    {"f18", VK_F18, false},
    {"f19", VK_F19, false},
    {"f20", VK_F20, false},
    {"ctrl_l", VK_LCONTROL, false},
    {"ctrl_r", VK_RCONTROL, true},
    {"ctrl", VK_LCONTROL, false},
    {"alt_l", VK_LMENU, false},
    {"alt_r", VK_RMENU, true},
    {"alt_gr", VK_RMENU, true},
    {"alt", VK_LMENU, false},
    {"shift_l", VK_LSHIFT, false},
    {"shift_r", VK_RSHIFT, false},  // its own scan code, no extended flag
    {"shift", VK_LSHIFT, false},
    {"cmd_l", VK_LWIN, true},
    {"cmd_r", VK_RWIN, true},
    {"cmd", VK_LWIN, true},
    {"media_play_pause", VK_MEDIA_PLAY_PAUSE, true},
    {"media_stop", VK_MEDIA_STOP, true},
    {"media_next", VK_MEDIA_NEXT_TRACK, true},
    {"media_previous", VK_MEDIA_PREV_TRACK, true},
    {"media_volume_up", VK_VOLUME_UP, true},
    {"media_volume_down", VK_VOLUME_DOWN, true},
    {"media_volume_mute", VK_VOLUME_MUTE, true},
};

// Codes that arrive from the keyboard under a generic or numeric-pad form of
// a named key; only the reverse lookup knows them.
constexpr NamedKey REPORTED_AS[] = {
    {"ctrl", VK_CONTROL, false},
    {"alt", VK_MENU, false},
    {"shift", VK_SHIFT, false},
};

}  // namespace

const NamedKey* named_key(std::string_view lower_name) {
  for (const auto& key : NAMED_KEYS)
    if (key.name == lower_name) return &key;
  return nullptr;
}

std::optional<std::string> name_for_vk(unsigned vk) {
  for (const auto& key : NAMED_KEYS)
    if (key.vk == vk) return std::string(key.name);
  for (const auto& key : REPORTED_AS)
    if (key.vk == vk) return std::string(key.name);
  return std::nullopt;
}

bool is_extended(unsigned vk) {
  // The divide key of the numeric pad has no name, but a layout may type a
  // character only there.
  if (vk == VK_DIVIDE) return true;
  for (const auto& key : NAMED_KEYS)
    if (key.vk == vk) return key.extended;
  return false;
}

}  // namespace tivorn::input::win32
