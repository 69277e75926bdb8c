// Hotkey assignment on the SETUP page and the desktop's binding of the
// hotkeys. Everything here runs on the UI thread.
#include <optional>
#include <string>
#include <vector>

#include "gui/app.h"
#include "gui/theme.h"

namespace tivorn {

namespace {

// The status line's word on the desktop's answer; nothing where the
// session's start-up notice already says what there is to say.
std::string answer_text(ShortcutsAnswer answer, std::size_t bound) {
  switch (answer) {
    case ShortcutsAnswer::bound:
      return bound > 0 ? "Desktop-Kürzel aktiv" : "Keine Desktop-Kürzel gewählt";
    case ShortcutsAnswer::refused:
      return "Desktop-Kürzel abgelehnt";
    case ShortcutsAnswer::unavailable:
      break;
  }
  return {};
}

}  // namespace

void TivornApp::_capture_hotkey(const std::string& name) {
  _capturing = name;
  _refresh_hotkeys();
}

void TivornApp::_bind_desktop_shortcuts() {
  std::vector<DesktopShortcut> shortcuts;
  for (const CommandEntry& entry : COMMANDS)
    shortcuts.push_back({std::string(entry.word), std::string(entry.description),
                         shortcut_trigger(cfg.hotkeys[entry.command])});
  desktop_shortcuts = bind_desktop_shortcuts(
      std::move(shortcuts),
      {[this](const std::string& id) {
         // On the binder's thread, so the command goes through the inbox.
         // Whatever else the bus says stays there.
         if (const std::optional<Command> command = command_named(id))
           inbox.post({"command", {static_cast<long long>(*command)}});
       },
       [this](ShortcutsAnswer answer, std::size_t bound) {
         const std::string text = answer_text(answer, bound);
         if (!text.empty()) inbox.post({"shortcuts", {text}});
       }});
}

void TivornApp::_refresh_hotkeys() {
  for (const CommandEntry& entry : COMMANDS) {
    const std::string field(entry.word);
    auto value_label = hotkey_labels.find(field);
    auto button = hotkey_buttons.find(field);
    if (value_label == hotkey_labels.end() || button == hotkey_buttons.end()) continue;
    const bool awaited = _capturing == field;
    value_label->second.configure(
        {"-text", awaited ? std::string("▶ TASTE …") : pretty_combo(cfg.hotkeys[entry.command]),
         "-foreground", FG});
    button->second.configure({"-text", awaited ? "Esc = leer" : "Ändern"});
  }
  _refresh_wayland_bindings();
  _sync_state();
}

}  // namespace tivorn
