#include "input/quartz/quartz_listen_keys.h"

#include "input/quartz/quartz_keymap.h"
#include "input/quartz/quartz_keys.h"
#include "unicode.h"

namespace tivorn::input::quartz {

namespace {

constexpr long CODE_BASE = 0x1000;

// Control characters, and the private-use codes that some layouts give the
// function and arrow keys, are no text.
bool printable(const std::u16string& units) {
  if (units.empty()) return false;
  for (char16_t u : units)
    if (u < 0x20 || u == 0x7F || (u >= 0xF700 && u <= 0xF8FF)) return false;
  return true;
}

long vk_of(const KeyboardLayout& layout, CGKeyCode code) {
  const std::u16string plain = layout.typed(code, 0, true);
  if (plain.size() == 1) {
    const char16_t c = plain[0];
    if (c >= u'a' && c <= u'z') return c - u'a' + 'A';
    if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')) return c;
  }
  return CODE_BASE + code;
}

}  // namespace

std::vector<std::pair<bool, KeyEvent>> KeyDescriber::describe(CGEventType type, CGKeyCode code,
                                                              CGEventFlags flags) {
  const KeyboardLayout layout;
  KeyEvent event;
  event.name = name_for_code(code);
  event.vk = vk_of(layout, code);

  if (type == kCGEventFlagsChanged) {
    if (code == CAPS_LOCK_CODE) return {{true, event}, {false, event}};
    const CGEventFlags flag = modifier_flag(code);
    if (flag == 0) return {};  // the Fn key and others that have no name here
    const bool was_down = modifiers_down_.count(code) > 0;
    const bool pressed = (flags & flag) != 0 && !was_down;
    if (pressed)
      modifiers_down_.insert(code);
    else
      modifiers_down_.erase(code);
    return {{pressed, event}};
  }

  uint32_t state = 0;
  if (flags & kCGEventFlagMaskShift) state |= SHIFT_STATE;
  if (flags & kCGEventFlagMaskAlternate) state |= OPTION_STATE;
  if (flags & kCGEventFlagMaskAlphaShift) state |= CAPS_LOCK_STATE;
  const std::u16string typed = layout.typed(code, state, true);
  if (printable(typed)) event.char_ = unicode::to_utf8(typed);
  return {{type == kCGEventKeyDown, event}};
}

}  // namespace tivorn::input::quartz
