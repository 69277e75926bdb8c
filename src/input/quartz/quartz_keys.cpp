#include "input/quartz/quartz_keys.h"

namespace tivorn::input::quartz {

namespace {

// The context-menu key of PC keyboards, which Apple's older key code lists
// do not name.
constexpr CGKeyCode CONTEXT_MENU_CODE = 0x6E;

// A Mac keyboard has no Insert, Num Lock, Print Screen, Scroll Lock or Pause;
// a PC keyboard on a Mac sends Help, Clear, F13, F14 and F15 in their place,
// and those are what the names press. The function keys come first so that
// the reverse lookup reports "f13" and not "print_screen". Sided modifier
// names come before their bare aliases so that it reports the side.
// "alt_gr" is the right Option key, which types the third level on a Mac.
// The media keys that a Mac sends as key codes are the volume keys; play,
// pause and the track keys are system events and have no code.
constexpr NamedKey NAMED_KEYS[] = {
    {"space", kVK_Space, 0},
    {"enter", kVK_Return, 0},
    {"tab", kVK_Tab, 0},
    {"esc", kVK_Escape, 0},
    {"backspace", kVK_Delete, 0},
    {"delete", kVK_ForwardDelete, 0},
    {"insert", kVK_Help, 0},
    {"home", kVK_Home, 0},
    {"end", kVK_End, 0},
    {"page_up", kVK_PageUp, 0},
    {"page_down", kVK_PageDown, 0},
    {"up", kVK_UpArrow, 0},
    {"down", kVK_DownArrow, 0},
    {"left", kVK_LeftArrow, 0},
    {"right", kVK_RightArrow, 0},
    {"caps_lock", kVK_CapsLock, 0},
    {"num_lock", kVK_ANSI_KeypadClear, 0},
    {"f1", kVK_F1, 0},
    {"f2", kVK_F2, 0},
    {"f3", kVK_F3, 0},
    {"f4", kVK_F4, 0},
    {"f5", kVK_F5, 0},
    {"f6", kVK_F6, 0},
    {"f7", kVK_F7, 0},
    {"f8", kVK_F8, 0},
    {"f9", kVK_F9, 0},
    {"f10", kVK_F10, 0},
    {"f11", kVK_F11, 0},
    {"f12", kVK_F12, 0},
    {"f13", kVK_F13, 0},
    {"f14", kVK_F14, 0},
    {"f15", kVK_F15, 0},
    {"f16", kVK_F16, 0},
    {"f17", kVK_F17, 0},
    {"f18", kVK_F18, 0},
    {"f19", kVK_F19, 0},
    {"f20", kVK_F20, 0},
    {"print_screen", kVK_F13, 0},
    {"scroll_lock", kVK_F14, 0},
    {"pause", kVK_F15, 0},
    {"menu", CONTEXT_MENU_CODE, 0},
    {"ctrl_l", kVK_Control, kCGEventFlagMaskControl},
    {"ctrl_r", kVK_RightControl, kCGEventFlagMaskControl},
    {"ctrl", kVK_Control, kCGEventFlagMaskControl},
    {"alt_l", kVK_Option, kCGEventFlagMaskAlternate},
    {"alt_r", kVK_RightOption, kCGEventFlagMaskAlternate},
    {"alt_gr", kVK_RightOption, kCGEventFlagMaskAlternate},
    {"alt", kVK_Option, kCGEventFlagMaskAlternate},
    {"shift_l", kVK_Shift, kCGEventFlagMaskShift},
    {"shift_r", kVK_RightShift, kCGEventFlagMaskShift},
    {"shift", kVK_Shift, kCGEventFlagMaskShift},
    {"cmd_l", kVK_Command, kCGEventFlagMaskCommand},
    {"cmd_r", kVK_RightCommand, kCGEventFlagMaskCommand},
    {"cmd", kVK_Command, kCGEventFlagMaskCommand},
    {"media_volume_up", kVK_VolumeUp, 0},
    {"media_volume_down", kVK_VolumeDown, 0},
    {"media_volume_mute", kVK_Mute, 0},
};

// Codes that arrive from the keyboard for a named key; only the reverse
// lookup knows them.
constexpr NamedKey REPORTED_AS[] = {
    {"enter", kVK_ANSI_KeypadEnter, 0},
};

}  // namespace

const NamedKey* named_key(std::string_view lower_name) {
  for (const auto& key : NAMED_KEYS)
    if (key.name == lower_name) return &key;
  return nullptr;
}

std::optional<std::string> name_for_code(CGKeyCode code) {
  for (const auto& key : NAMED_KEYS)
    if (key.code == code) return std::string(key.name);
  for (const auto& key : REPORTED_AS)
    if (key.code == code) return std::string(key.name);
  return std::nullopt;
}

CGEventFlags modifier_flag(CGKeyCode code) {
  for (const auto& key : NAMED_KEYS)
    if (key.code == code) return key.flag;
  return 0;
}

}  // namespace tivorn::input::quartz
