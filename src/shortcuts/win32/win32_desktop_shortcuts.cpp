// Windows lets programs hear hotkeys themselves; the desktop binds nothing.
#include "shortcuts/desktop_shortcuts.h"

namespace tivorn {

std::unique_ptr<DesktopShortcuts> bind_desktop_shortcuts(std::vector<DesktopShortcut>,
                                                         DesktopShortcutEvents) {
  return nullptr;
}

std::string shortcut_trigger(std::string_view) { return {}; }
std::string keysym_name(std::string_view) { return {}; }

}  // namespace tivorn
