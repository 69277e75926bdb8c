// Triggers in the freedesktop shortcuts form: the modifiers CTRL, ALT,
// SHIFT and LOGO, then the key's xkbcommon keysym name, joined by "+".
// xkbcommon's keysym names are X11's, so Xlib names them.
#include <X11/Xlib.h>

#include <optional>
#include <string>
#include <vector>

#include "input/x11/x11_keys.h"
#include "key_names.h"
#include "shortcuts/desktop_shortcuts.h"
#include "unicode.h"

namespace tivorn {

namespace {

std::optional<std::string> modifier_name(std::string_view part) {
  if (part == "ctrl") return "CTRL";
  if (part == "alt") return "ALT";
  if (part == "shift") return "SHIFT";
  if (part == "cmd") return "LOGO";
  return std::nullopt;
}

}  // namespace

std::string shortcut_trigger(std::string_view combo) {
  // "ctrl++": the last key is the plus key itself.
  const std::vector<std::string_view> parts = combo_parts(combo);
  if (parts.empty() || parts.back().empty()) return {};

  std::string trigger;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    const auto modifier = modifier_name(parts[i]);
    if (!modifier) return {};
    trigger += *modifier + "+";
  }
  const std::string key = keysym_name(parts.back());
  if (key.empty()) return {};
  return trigger + key;
}

std::string keysym_name(std::string_view key) {
  KeySym keysym = NoSymbol;
  if (auto named = input::x11::keysym_for_name(key)) {
    keysym = *named;
  } else if (auto c = unicode::single_code_point(key)) {
    keysym = input::x11::keysym_for_char(*c);
  }
  if (keysym == NoSymbol) return {};
  const char* name = XKeysymToString(keysym);
  return name ? name : "";
}

}  // namespace tivorn
