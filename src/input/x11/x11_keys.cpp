#include "input/x11/x11_keys.h"

#include <array>
#include <utility>

#include <X11/XF86keysym.h>
#include <X11/keysym.h>

namespace tivorn::input::x11 {

namespace {

struct NamedKey {
  std::string_view name;
  KeySym keysym;
};

// Sided modifier names come before their bare aliases so that the reverse
// lookup reports the side.
constexpr NamedKey NAMED_KEYS[] = {
    {"space", XK_space},
    {"enter", XK_Return},
    {"tab", XK_Tab},
    {"esc", XK_Escape},
    {"backspace", XK_BackSpace},
    {"delete", XK_Delete},
    {"insert", XK_Insert},
    {"home", XK_Home},
    {"end", XK_End},
    {"page_up", XK_Prior},
    {"page_down", XK_Next},
    {"up", XK_Up},
    {"down", XK_Down},
    {"left", XK_Left},
    {"right", XK_Right},
    {"caps_lock", XK_Caps_Lock},
    {"num_lock", XK_Num_Lock},
    {"scroll_lock", XK_Scroll_Lock},
    {"print_screen", XK_Print},
    {"pause", XK_Pause},
    {"menu", XK_Menu},
    {"f1", XK_F1},
    {"f2", XK_F2},
    {"f3", XK_F3},
    {"f4", XK_F4},
    {"f5", XK_F5},
    {"f6", XK_F6},
    {"f7", XK_F7},
    {"f8", XK_F8},
    {"f9", XK_F9},
    {"f10", XK_F10},
    {"f11", XK_F11},
    {"f12", XK_F12},
    {"f13", XK_F13},
    {"f14", XK_F14},
    {"f15", XK_F15},
    {"f16", XK_F16},
    {"f17", XK_F17},
    {"f18", XK_F18},
    {"f19", XK_F19},
    {"f20", XK_F20},
    {"ctrl_l", XK_Control_L},
    {"ctrl_r", XK_Control_R},
    {"ctrl", XK_Control_L},
    {"alt_l", XK_Alt_L},
    {"alt_r", XK_Alt_R},
    {"alt_gr", XK_ISO_Level3_Shift},
    {"alt", XK_Alt_L},
    {"shift_l", XK_Shift_L},
    {"shift_r", XK_Shift_R},
    {"shift", XK_Shift_L},
    {"cmd_l", XK_Super_L},
    {"cmd_r", XK_Super_R},
    {"cmd", XK_Super_L},
    {"media_play_pause", XF86XK_AudioPlay},
    {"media_stop", XF86XK_AudioStop},
    {"media_next", XF86XK_AudioNext},
    {"media_previous", XF86XK_AudioPrev},
    {"media_volume_up", XF86XK_AudioRaiseVolume},
    {"media_volume_down", XF86XK_AudioLowerVolume},
    {"media_volume_mute", XF86XK_AudioMute},
};

// Keysyms that layouts put on keys named above under another keysym; only
// the reverse lookup knows them.
constexpr NamedKey REPORTED_AS[] = {
    {"alt_gr", XK_Mode_switch},
    {"alt_l", XK_Meta_L},
    {"alt_r", XK_Meta_R},
    {"tab", XK_ISO_Left_Tab},
    {"enter", XK_KP_Enter},
};

}  // namespace

std::optional<KeySym> keysym_for_name(std::string_view lower_name) {
  for (const auto& key : NAMED_KEYS)
    if (key.name == lower_name) return key.keysym;
  return std::nullopt;
}

std::optional<std::string> name_for_keysym(KeySym keysym) {
  for (const auto& key : NAMED_KEYS)
    if (key.keysym == keysym) return std::string(key.name);
  for (const auto& key : REPORTED_AS)
    if (key.keysym == keysym) return std::string(key.name);
  return std::nullopt;
}

KeySym keysym_for_char(char32_t c) {
  switch (c) {
    case U'\n':
    case U'\r': return XK_Return;
    case U'\t': return XK_Tab;
    case U'\b': return XK_BackSpace;
    case 0x1B: return XK_Escape;
    case 0x7F: return XK_Delete;
    default: break;
  }
  if ((c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xFF)) return c;
  if (c < 0xA0) return NoSymbol;                          // other control characters
  if (c >= 0xD800 && c <= 0xDFFF) return NoSymbol;        // surrogates
  if (c > 0x10FFFF) return NoSymbol;
  return 0x01000000 | c;
}

char32_t char_for_keysym(KeySym keysym) {
  if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF))
    return static_cast<char32_t>(keysym);
  if (keysym >= 0x010000A0 && keysym <= 0x0110FFFF) return static_cast<char32_t>(keysym & 0x1FFFFF);
  if (keysym == XK_EuroSign) return 0x20AC;
  return 0;
}

}  // namespace tivorn::input::x11
