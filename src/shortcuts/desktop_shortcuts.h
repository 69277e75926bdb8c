// Shortcuts that the desktop binds for Tivorn and reports when they are
// pressed, for sessions where no program may listen to the keyboard
// desktop-wide (Wayland). One implementation per platform: the
// GlobalShortcuts portal on Linux (linux_portal_shortcuts.cpp), nothing to
// ask on the others.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tivorn {

struct DesktopShortcut {
  std::string id;           // how the desktop reports it when pressed
  std::string description;  // what the desktop shows the user
  // Keys suggested for it, in the freedesktop shortcuts form ("CTRL+F6");
  // empty for none. The user decides in the desktop's dialog.
  std::string preferred_trigger;
};

// How the desktop answered the request to bind.
enum class ShortcutsAnswer {
  bound,        // some or all of them are bound (the count says how many)
  refused,      // the user or the desktop said no
  unavailable,  // nobody to ask: no session bus, no portal, or one without shortcuts
};

struct DesktopShortcutEvents {
  // A shortcut was pressed; id as the desktop reports it, which is outside
  // input: the receiver checks it. On the binder's thread.
  std::function<void(const std::string& id)> activated;
  // Once, on the binder's thread: the answer, and how many were bound.
  std::function<void(ShortcutsAnswer answer, std::size_t bound)> answered;
};

// Holds the binding; letting go of it ends the binding and its thread.
class DesktopShortcuts {
 public:
  virtual ~DesktopShortcuts() = default;
};

// Asks the desktop to bind shortcuts where the session has one to ask (a
// Wayland session: WAYLAND_DISPLAY set); the answer and every press come
// through events, from a thread of the returned object's own that ends, at
// the latest, when the object is destroyed. Nothing where there is nobody
// to ask; never fails.
std::unique_ptr<DesktopShortcuts> bind_desktop_shortcuts(std::vector<DesktopShortcut> shortcuts,
                                                         DesktopShortcutEvents events);

// The freedesktop shortcuts form of a combo ("ctrl+shift+s" →
// "CTRL+SHIFT+s", "f6" → "F6"); empty when a part has no name in that form
// or on platforms without such shortcuts.
std::string shortcut_trigger(std::string_view combo);
// The xkb keysym name of one key of a combo, as the compositors' binding
// lines take it ("f6" → "F6", "," → "comma", "page_up" → "Prior"); empty
// when the key has none or on platforms without keysyms.
std::string keysym_name(std::string_view key);

}  // namespace tivorn
