#include "gui/desktop_bindings.h"

#include <cstdlib>
#include <string_view>

#include "commands.h"
#include "unicode.h"

namespace tivorn {

namespace {

// "f6" → "F6": the key names the desktops' configurations use.
std::string key_name(std::string_view key) { return unicode::upper(key); }

std::string command_line(const CommandEntry& entry) { return "tivorn --" + std::string(entry.word); }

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

DesktopBindings desktop_bindings(Desktop desktop) {
  DesktopBindings out;
  auto each = [&](auto line_of) {
    for (const CommandEntry& entry : COMMANDS) {
      if (!out.lines.empty()) out.lines += "\n";
      out.lines += line_of(key_name(entry.default_hotkey), command_line(entry));
    }
  };
  switch (desktop) {
    case Desktop::sway:
      out.where = "sway: in ~/.config/sway/config, danach swaymsg reload:";
      each([](const std::string& key, const std::string& command) { return "bindsym " + key + " exec " + command; });
      break;
    case Desktop::hyprland:
      out.where = "Hyprland: in ~/.config/hypr/hyprland.conf:";
      each([](const std::string& key, const std::string& command) {
        return "bind = , " + key + ", exec, " + command;
      });
      break;
    case Desktop::gnome:
      out.where =
          "GNOME: Einstellungen → Tastatur → Tastenkürzel anzeigen und anpassen → Eigene Tastenkürzel → "
          "„+“, je Befehl einer mit seiner Taste:";
      break;
    case Desktop::kde:
      out.where =
          "KDE Plasma: Systemeinstellungen → Tastatur → Kurzbefehle → „Neu hinzufügen“ → „Befehl oder "
          "Skript“, je Befehl einer mit seiner Taste:";
      break;
    case Desktop::other:
      out.where = "In den Einstellungen des Desktops je Befehl ein Tastenkürzel anlegen:";
      break;
  }
  if (out.lines.empty())
    each([](const std::string& key, const std::string& command) { return key + "   " + command; });
  return out;
}

}  // namespace tivorn
