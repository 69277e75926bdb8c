// The lines that bind Tivorn's commands ("tivorn --toggle" …) to keys of the
// desktop, for the desktop the program runs on. Under Wayland they are the
// way to reach Tivorn from every program.
#pragma once

#include <string>

#include "settings.h"

namespace tivorn {

enum class Desktop { sway, hyprland, gnome, kde, other };

// The desktop from XDG_CURRENT_DESKTOP (a colon-separated list; the first
// name known here wins, case ignored), else from the variables sway and
// Hyprland set for their programs (SWAYSOCK, HYPRLAND_INSTANCE_SIGNATURE),
// which a session without a login manager still has. Any may be null.
Desktop desktop_from(const char* current_desktop, const char* sway_socket, const char* hyprland_signature);
// The same from this process's environment.
Desktop current_desktop();

struct DesktopBindings {
  std::string where;  // where the lines go, in words for the user
  // One line per command on its hotkey, in the order of COMMANDS; a command
  // without a hotkey has none.
  std::string lines;
};

DesktopBindings desktop_bindings(Desktop desktop, const Hotkeys& hotkeys);

}  // namespace tivorn
