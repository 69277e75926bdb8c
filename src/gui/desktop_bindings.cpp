#include "gui/desktop_bindings.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "commands.h"
#include "key_names.h"
#include "shortcuts/desktop_shortcuts.h"
#include "unicode.h"

namespace tivorn {

namespace {

std::string command_line(const CommandEntry& entry) { return "tivorn --" + std::string(entry.word); }

// A combo as the compositors' configurations name it: the modifiers in
// their own words and the key's keysym name.
struct BoundCombo {
  std::vector<std::string> modifiers;
  std::string key;
};

// Nothing where a part of combo has no name there: a modifier outside the
// four, a combo of modifiers alone, a key without a keysym name.
std::optional<BoundCombo> bound_combo(std::string_view combo, const std::string (&modifier_names)[4]) {
  const std::vector<std::string_view> parts = combo_parts(combo);
  BoundCombo out;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    const auto modifier = std::find(MODIFIERS.begin(), MODIFIERS.end(), parts[i]);
    if (modifier == MODIFIERS.end()) return std::nullopt;
    out.modifiers.push_back(modifier_names[modifier - MODIFIERS.begin()]);
  }
  const std::string_view key = parts.back();
  if (std::find(MODIFIERS.begin(), MODIFIERS.end(), key) != MODIFIERS.end()) return std::nullopt;
  out.key = keysym_name(key);
  if (out.key.empty()) return std::nullopt;
  return out;
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (const std::string& part : parts) {
    if (!out.empty()) out += separator;
    out += part;
  }
  return out;
}

// Modifier names in the order of MODIFIERS: ctrl, alt, shift, cmd (the
// Super or logo key).
const std::string SWAY_MODIFIERS[4] = {"Ctrl", "Mod1", "Shift", "Mod4"};
const std::string HYPRLAND_MODIFIERS[4] = {"CTRL", "ALT", "SHIFT", "SUPER"};

std::string sway_line(const BoundCombo& combo, const std::string& command) {
  std::vector<std::string> parts = combo.modifiers;
  parts.push_back(combo.key);
  return "bindsym " + joined(parts, "+") + " exec " + command;
}

std::string hyprland_line(const BoundCombo& combo, const std::string& command) {
  return "bind = " + joined(combo.modifiers, " ") + ", " + combo.key + ", exec, " + command;
}

// A comment in the configuration's own syntax (both take "#"), so that the
// copied lines stay a valid file: the user binds this key by hand.
std::string unnamed_line(std::string_view combo, const std::string& command, std::string_view desktop) {
  return "# " + pretty_combo(combo) + "   " + command + "   (Taste ohne Namen in " + std::string(desktop) +
         ", bitte selbst eintragen)";
}

}  // namespace

Desktop desktop_from(const char* current_desktop, const char* sway_socket, const char* hyprland_signature) {
  std::string_view names = current_desktop ? current_desktop : "";
  while (!names.empty()) {
    const std::size_t colon = names.find(':');
    const std::string name = unicode::lower(names.substr(0, colon));
    if (name == "sway") return Desktop::sway;
    if (name == "hyprland") return Desktop::hyprland;
    if (name == "gnome") return Desktop::gnome;
    if (name == "kde") return Desktop::kde;
    names = colon == std::string_view::npos ? std::string_view() : names.substr(colon + 1);
  }
  if (sway_socket && *sway_socket) return Desktop::sway;
  if (hyprland_signature && *hyprland_signature) return Desktop::hyprland;
  return Desktop::other;
}

Desktop current_desktop() {
  return desktop_from(std::getenv("XDG_CURRENT_DESKTOP"), std::getenv("SWAYSOCK"),
                      std::getenv("HYPRLAND_INSTANCE_SIGNATURE"));
}

DesktopBindings desktop_bindings(Desktop desktop, const Hotkeys& hotkeys) {
  DesktopBindings out;
  // line_of(combo, command): the line of one command whose hotkey is set.
  auto each = [&](auto line_of) {
    for (const CommandEntry& entry : COMMANDS) {
      const std::string& combo = hotkeys[entry.command];
      if (combo.empty()) continue;
      if (!out.lines.empty()) out.lines += "\n";
      out.lines += line_of(combo, command_line(entry));
    }
  };
  // The configuration files' syntax where the key has a keysym name.
  auto config_lines = [&](std::string_view desktop_name, const std::string (&modifier_names)[4], auto line_of) {
    each([&](const std::string& combo, const std::string& command) {
      const std::optional<BoundCombo> bound = bound_combo(combo, modifier_names);
      return bound ? line_of(*bound, command) : unnamed_line(combo, command, desktop_name);
    });
  };
  // The desktops' settings dialogs, where the user presses the keys.
  auto shown_lines = [&] {
    each([](const std::string& combo, const std::string& command) { return pretty_combo(combo) + "   " + command; });
  };
  switch (desktop) {
    case Desktop::sway:
      out.where = "sway: in ~/.config/sway/config, danach swaymsg reload:";
      config_lines("sway", SWAY_MODIFIERS, sway_line);
      break;
    case Desktop::hyprland:
      out.where = "Hyprland: in ~/.config/hypr/hyprland.conf:";
      config_lines("Hyprland", HYPRLAND_MODIFIERS, hyprland_line);
      break;
    case Desktop::gnome:
      out.where =
          "GNOME: Einstellungen → Tastatur → Tastenkürzel anzeigen und anpassen → Eigene Tastenkürzel → "
          "„+“, je Befehl einer mit seiner Taste:";
      shown_lines();
      break;
    case Desktop::kde:
      out.where =
          "KDE Plasma: Systemeinstellungen → Tastatur → Kurzbefehle → „Neu hinzufügen“ → „Befehl oder "
          "Skript“, je Befehl einer mit seiner Taste:";
      shown_lines();
      break;
    case Desktop::other:
      out.where = "In den Einstellungen des Desktops je Befehl ein Tastenkürzel anlegen:";
      shown_lines();
      break;
  }
  return out;
}

}  // namespace tivorn
