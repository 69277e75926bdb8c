#include "input/win32/win32_typing.h"

#include "input/held_input.h"
#include "input/win32/win32_keys.h"
#include "unicode.h"

namespace tivorn::input::win32 {

namespace {

// Control characters that have a key of their own; other control characters
// are refused, as on every platform.
WORD key_for_control(char32_t c) {
  switch (c) {
    case U'\n':
    case U'\r': return VK_RETURN;
    case U'\t': return VK_TAB;
    case U'\b': return VK_BACK;
    case 0x1B: return VK_ESCAPE;
    case 0x7F: return VK_DELETE;
    default: return 0;
  }
}

Strokes on_key(WORD vk, const std::vector<WORD>& modifiers, HKL layout) {
  Strokes s;
  for (WORD m : modifiers) s.press.push_back(key_input(m, false, layout));
  s.press.push_back(key_input(vk, false, layout));
  s.repeat.push_back(key_input(vk, false, layout));
  s.release.push_back(key_input(vk, true, layout));
  for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
    s.release.push_back(key_input(*it, true, layout));
  s.key_up.push_back(key_input(vk, true, layout));
  return s;
}

Strokes as_unicode(const std::u16string& units) {
  Strokes s;
  for (char16_t u : units) {
    s.press.push_back(unit_input(u, false));
    s.release.push_back(unit_input(u, true));
  }
  s.repeat = s.press;
  s.key_up = s.release;
  return s;
}

// A dead key only prepares an accent for the next key, so it does not type
// its character on its own.
bool is_dead_key(WORD vk, HKL layout) {
  return (MapVirtualKeyExW(vk, MAPVK_VK_TO_CHAR, layout) & 0x80000000u) != 0;
}

// The text a key types with Shift and AltGr as given, at the Caps Lock
// state of the moment; read without touching the keyboard state, so that an
// accent the user's window waits for stays pending.
std::u16string typed_by(WORD vk, bool shift, bool alt_gr, HKL layout) {
  BYTE state[256] = {};
  if (shift) state[VK_SHIFT] = state[VK_LSHIFT] = 0x80;
  if (alt_gr) state[VK_CONTROL] = state[VK_LCONTROL] = state[VK_MENU] = state[VK_LMENU] = 0x80;
  if (GetKeyState(VK_CAPITAL) & 1) state[VK_CAPITAL] = 0x01;
  constexpr UINT KEEP_KEYBOARD_STATE = 0x4;
  wchar_t buffer[4];
  const int count = ToUnicodeEx(vk, MapVirtualKeyExW(vk, MAPVK_VK_TO_VSC, layout), state, buffer, 4,
                                KEEP_KEYBOARD_STATE, layout);
  if (count <= 0) return {};
  return std::u16string(reinterpret_cast<const char16_t*>(buffer), static_cast<std::size_t>(count));
}

}  // namespace

HKL foreground_layout() {
  HWND front = GetForegroundWindow();
  const DWORD thread = front ? GetWindowThreadProcessId(front, nullptr) : 0;
  return GetKeyboardLayout(thread);
}

Strokes strokes_for(const Key& key) {
  const HKL layout = foreground_layout();
  if (!key.name.empty()) {
    const NamedKey* named = named_key(key.name);
    if (!named) throw unknown_key(key.name);
    return on_key(named->vk, {}, layout);
  }
  const char32_t c = key.character;
  if (WORD vk = key_for_control(c)) return on_key(vk, {}, layout);
  if (!is_typable(c)) throw untypable(c);
  const std::u16string units = unicode::utf16_of(c);

  if (units.size() == 1) {
    const SHORT found = VkKeyScanExW(static_cast<WCHAR>(units[0]), layout);
    const BYTE vk = LOBYTE(found);
    const BYTE shift_state = HIBYTE(found);
    // Shift (1), and Ctrl (2) with Alt (4), which Windows reads as AltGr,
    // are states worth pressing. Ctrl or Alt alone would make a shortcut of
    // the key, and the other bits belong to Japanese layouts' own keys.
    const BYTE ctrl_alt = shift_state & 6;
    if (found != -1 && (shift_state & ~7) == 0 && ctrl_alt != 2 && ctrl_alt != 4 &&
        !is_dead_key(vk, layout)) {
      bool shift = (shift_state & 1) != 0;
      const bool alt_gr = ctrl_alt == 6;
      // The layout's table assumes Caps Lock off; with it on, a letter
      // takes the other Shift state to come out as itself.
      if (typed_by(vk, shift, alt_gr, layout) != units && typed_by(vk, !shift, alt_gr, layout) == units)
        shift = !shift;
      std::vector<WORD> modifiers;
      auto add = [&](WORD modifier) {
        // A modifier already down (held through this facility or by the
        // user) is used as it is: pressing and releasing it here would let
        // go of it under whoever holds it.
        if (!(GetAsyncKeyState(modifier) & 0x8000)) modifiers.push_back(modifier);
      };
      if (shift) add(VK_LSHIFT);
      if (alt_gr) {
        add(VK_LCONTROL);
        add(VK_LMENU);
      }
      return on_key(vk, modifiers, layout);
    }
  }
  return as_unicode(units);
}

}  // namespace tivorn::input::win32
