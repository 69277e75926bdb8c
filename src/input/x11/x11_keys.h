// The named special keys of the X11 facility: lower-case name ↔ keysym. The
// listeners report keys by the same names that the facility presses.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <X11/X.h>

namespace tivorn::input::x11 {

// Keysym of a named key, or nothing when the table lacks the name.
std::optional<KeySym> keysym_for_name(std::string_view lower_name);

// Preferred name of a keysym: for a modifier the sided name ("ctrl_l",
// "alt_gr", …), never the bare alias ("ctrl"). Nothing for keysyms outside
// the table (ordinary character keys).
std::optional<std::string> name_for_keysym(KeySym keysym);

// Keysym of the key that types a Unicode code point (Latin-1 keysyms for
// U+0020…U+00FF, the Unicode keysym range otherwise, Return/Tab/BackSpace for
// the matching control characters); 0 (NoSymbol) for code points no keysym
// can carry.
KeySym keysym_for_char(char32_t c);

// The code point a keysym types, for the keysyms keysym_for_char yields and
// the few older ones that layouts still use for them (EuroSign); 0 otherwise.
char32_t char_for_keysym(KeySym keysym);

}  // namespace tivorn::input::x11
