#include "input/win32_typing.h"

#include "input/win32_keys.h"
#include "input/win32_text.h"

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
    if (!named) throw Error("Unbekannte Taste: '" + key.name + "'");
    return on_key(named->vk, {}, layout);
  }
  const char32_t c = key.character;
  if (WORD vk = key_for_control(c)) return on_key(vk, {}, layout);
  const std::u16string units = utf16_of(c);
  if (c < 0x20 || (c >= 0x7F && c < 0xA0) || units.empty())
    throw Error("Das Zeichen " + code_point_text(c) + " lässt sich nicht tippen.");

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
      std::vector<WORD> modifiers;
      auto add = [&](WORD modifier) {
        // A modifier already down (held through this facility or by the
        // user) is used as it is: pressing and releasing it here would let
        // go of it under whoever holds it.
        if (!(GetAsyncKeyState(modifier) & 0x8000)) modifiers.push_back(modifier);
      };
      if (shift_state & 1) add(VK_LSHIFT);
      if (ctrl_alt == 6) {
        add(VK_LCONTROL);
        add(VK_LMENU);
      }
      return on_key(vk, modifiers, layout);
    }
  }
  return as_unicode(units);
}

}  // namespace tivorn::input::win32
