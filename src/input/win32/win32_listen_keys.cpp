#include "input/win32/win32_listen_keys.h"

#include <string>

#include "input/win32/win32_keys.h"
#include "input/win32/win32_typing.h"
#include "platform/win32/win32_text.h"

namespace tivorn::input::win32 {

namespace {

// ToUnicodeEx leaves the keyboard state alone with this flag (Windows 10
// 1607 and later): without it, reading a key that follows a dead key would
// use up the accent that the user's window is waiting for.
constexpr UINT KEEP_KEYBOARD_STATE = 0x4;

// How long after a left Ctrl the right Alt may come for both to be one AltGr
// press. Windows gives both the same time stamp; the margin covers a tick
// passing between the two under Wine.
constexpr DWORD ALTGR_CTRL_LEAD_MS = 20;

bool is_down(int vk) { return (GetAsyncKeyState(vk) & 0x8000) != 0; }

bool is_high_surrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool is_low_surrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

// A hook thread reads no input of its own, so its idea of the lock keys is
// never brought up to date; the state at the start is followed press by press.
KeyDescriber::KeyDescriber() : caps_lock_on_((GetKeyState(VK_CAPITAL) & 1) != 0) {}

std::vector<KeyReport> KeyDescriber::describe(const KBDLLHOOKSTRUCT& key, bool pressed) {
  const UINT vk = key.vkCode;
  std::vector<KeyReport> reports;

  // On layouts with AltGr, Windows sends a left Ctrl of its own right ahead
  // of the right Alt, with the same time stamp. No key the user pressed:
  // reporting it would make AltGr a Ctrl+Alt combination, unlike on X11.
  // Windows and older Wine mark it with the scan code 0x21D; Wine 10 keeps
  // only the low byte, so an unmarked left Ctrl press waits for the next key.
  const bool right_alt_down = vk == VK_RMENU && pressed;
  if (held_ctrl_) {
    const bool altgr = right_alt_down && key.time - held_ctrl_time_ <= ALTGR_CTRL_LEAD_MS;
    if (altgr) {
      altgr_ctrl_down_ = true;
    } else {
      reports.push_back(std::move(*held_ctrl_));
    }
    held_ctrl_.reset();
  }
  if (vk == VK_LCONTROL) {
    if ((key.scanCode & 0x200) != 0) {
      altgr_ctrl_down_ = pressed;
      return reports;
    }
    if (!pressed && altgr_ctrl_down_) {
      altgr_ctrl_down_ = false;
      return reports;
    }
    if (pressed) {
      held_ctrl_ = KeyReport{describe_key(key, pressed), true};
      held_ctrl_time_ = key.time;
      return reports;
    }
  }
  if (vk == VK_PACKET && is_high_surrogate(static_cast<char16_t>(key.scanCode))) {
    high_surrogate_ = static_cast<char16_t>(key.scanCode);
    return reports;
  }
  reports.push_back(KeyReport{describe_key(key, pressed), pressed});
  return reports;
}

KeyEvent KeyDescriber::describe_key(const KBDLLHOOKSTRUCT& key, bool pressed) {
  const UINT vk = key.vkCode;
  KeyEvent event;
  event.vk = static_cast<long>(vk);

  if (vk == VK_PACKET) {
    const auto unit = static_cast<char16_t>(key.scanCode);
    std::u16string units;
    if (is_low_surrogate(unit) && high_surrogate_ != 0) units += high_surrogate_;
    units += unit;
    if (!pressed || !is_low_surrogate(unit)) high_surrogate_ = 0;
    event.char_ = platform::win32::narrow(units);
    return event;
  }

  if (vk == VK_CAPITAL) {
    // The hook sees the key before Windows toggles the lock.
    if (pressed && !caps_lock_down_) caps_lock_on_ = !caps_lock_on_;
    caps_lock_down_ = pressed;
  }
  event.name = name_for_vk(vk);

  const HKL layout = foreground_layout();
  const UINT mapped = MapVirtualKeyExW(vk, MAPVK_VK_TO_CHAR, layout);
  // The key's character without Shift; the table gives letters as capitals.
  if (const auto unshifted = static_cast<char16_t>(mapped & 0xFFFF); unshifted >= 0x20) {
    const char16_t lower = unshifted >= u'A' && unshifted <= u'Z'
                               ? static_cast<char16_t>(unshifted + (u'a' - u'A'))
                               : unshifted;
    event.plain = platform::win32::narrow(std::u16string(1, lower));
  }
  if (mapped & 0x80000000u) {
    // A dead key: its accent, without starting a sequence of our own.
    const auto accent = static_cast<char16_t>(mapped & 0xFFFF);
    if (accent != 0) event.char_ = platform::win32::narrow(std::u16string(1, accent));
    return event;
  }

  BYTE state[256] = {};
  if (is_down(VK_SHIFT)) state[VK_SHIFT] = 0x80;
  // Ctrl alone only makes control characters and is left out; together with
  // Alt it is AltGr, which picks the third level of the layout.
  if (is_down(VK_CONTROL) && is_down(VK_MENU)) {
    state[VK_CONTROL] = 0x80;
    state[VK_MENU] = 0x80;
  }
  if (caps_lock_on_) state[VK_CAPITAL] = 0x01;
  wchar_t buffer[8];
  const int count = ToUnicodeEx(vk, key.scanCode, state, buffer, 8, KEEP_KEYBOARD_STATE, layout);
  if (count > 0) {
    std::u16string units(reinterpret_cast<const char16_t*>(buffer), static_cast<std::size_t>(count));
    event.char_ = platform::win32::narrow(units);
  }
  return event;
}

}  // namespace tivorn::input::win32
