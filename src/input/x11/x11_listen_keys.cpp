#include "input/x11/x11_listen_keys.h"

#include <string>

#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include "input/x11/x11_keys.h"
#include "unicode.h"

namespace tivorn::input::x11 {

namespace {

// The keypad types the same characters as the main block; its keysyms are
// apart from the Latin-1 range, so they need their own mapping.
char32_t keypad_char(KeySym keysym) {
  if (keysym >= XK_KP_0 && keysym <= XK_KP_9) return U'0' + static_cast<char32_t>(keysym - XK_KP_0);
  switch (keysym) {
    case XK_KP_Space: return U' ';
    case XK_KP_Equal: return U'=';
    case XK_KP_Multiply: return U'*';
    case XK_KP_Add: return U'+';
    case XK_KP_Separator: return U',';
    case XK_KP_Subtract: return U'-';
    case XK_KP_Decimal: return U'.';
    case XK_KP_Divide: return U'/';
    default: return 0;
  }
}

KeySym first_level_keysym(Display* display, unsigned keycode, unsigned group) {
  KeySym keysym = XkbKeycodeToKeysym(display, static_cast<KeyCode>(keycode), static_cast<int>(group), 0);
  if (keysym == NoSymbol && group != 0)
    keysym = XkbKeycodeToKeysym(display, static_cast<KeyCode>(keycode), 0, 0);
  return keysym;
}

}  // namespace

KeyEvent describe_key(Display* display, unsigned keycode, unsigned state) {
  KeyEvent event;
  const KeySym base = first_level_keysym(display, keycode, XkbGroupForCoreState(state));

  KeySym typed = NoSymbol;
  unsigned consumed = 0;
  if (!XkbLookupKeySym(display, static_cast<KeyCode>(keycode), state & ~ControlMask, &consumed, &typed))
    typed = NoSymbol;

  if (base != NoSymbol && IsModifierKey(base)) {
    event.name = name_for_keysym(base);
  } else if (typed != NoSymbol) {
    event.name = name_for_keysym(typed);
  }

  if (base != NoSymbol) {
    const bool lower_latin = base >= XK_a && base <= XK_z;
    event.vk = static_cast<long>(lower_latin ? base - (XK_a - XK_A) : base);
  }

  if (base != NoSymbol) {
    char32_t c = char_for_keysym(base);
    if (c == 0) c = keypad_char(base);
    if (c != 0) event.plain = unicode::encode(c);
  }
  if (typed != NoSymbol) {
    char32_t c = char_for_keysym(typed);
    if (c == 0) c = keypad_char(typed);
    if (c != 0) event.char_ = unicode::encode(c);
  }
  return event;
}

}  // namespace tivorn::input::x11
