// Hotkey assignment on the SETUP page and dispatch of the combos the hotkey
// manager reports. Everything here runs on the UI thread; the combos arrive
// through the inbox.
#include <string>
#include <vector>

#include "gui/app.h"
#include "gui/theme.h"
#include "instance/remote_command.h"

namespace tivorn {

namespace {

// One hotkey: its field in Hotkeys and the command it runs. The order is
// the matching order: when two fields hold the same combo (possible only
// through a hand-edited file), the first one wins.
struct HotkeyCommand {
  const char* field;
  std::string Hotkeys::*value;
  void (TivornApp::*command)();
  // What the desktop shows for it where it binds the hotkeys itself.
  const char* description;
};

constexpr HotkeyCommand COMMANDS[] = {
    {"toggle", &Hotkeys::toggle, &TivornApp::toggle_clicking, "Klicken starten oder stoppen"},
    {"panic", &Hotkeys::panic, &TivornApp::stop_all, "Not-Aus: alles stoppen"},
    {"capture", &Hotkeys::capture, &TivornApp::capture_cursor, "Position merken"},
    {"record", &Hotkeys::record, &TivornApp::toggle_record, "Aufnahme starten oder beenden"},
    {"play", &Hotkeys::play, &TivornApp::toggle_play, "Makro abspielen oder stoppen"},
};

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

const HotkeyCommand* command_for(const std::string& field) {
  for (const HotkeyCommand& entry : COMMANDS)
    if (field == entry.field) return &entry;
  return nullptr;
}

}  // namespace

void TivornApp::_capture_hotkey(const std::string& name) {
  _capturing = name;
  _refresh_hotkeys();
}

void TivornApp::_handle_hotkey(const std::string& combo) {
  if (_capturing) {
    const std::string field = *_capturing;
    _capturing.reset();
    // Escape alone means "no hotkey"; with modifiers it is a combo like any other.
    const std::string value = combo == "esc" ? std::string() : normalize_combo(combo);
    if (const HotkeyCommand* target = command_for(field)) {
      if (!value.empty()) {
        for (const HotkeyCommand& other : COMMANDS)
          if (&other != target && cfg.hotkeys.*other.value == value) cfg.hotkeys.*other.value = "";
      }
      cfg.hotkeys.*target->value = value;
    }
    _refresh_hotkeys();
    return;
  }

  // The picker overlay owns the pointer; a command now would act behind it.
  // Escape cancels it from anywhere, like Escape on the overlay itself: the
  // keyboard focus is the window manager's to give, and one that keeps it
  // from the overlay must not leave the user without a way out.
  if (_picker) {
    if (combo == "esc" && _picker_cancel) _picker_cancel();
    return;
  }

  const std::string wanted = normalize_combo(combo);
  for (const HotkeyCommand& entry : COMMANDS) {
    const std::string& assigned = cfg.hotkeys.*entry.value;
    if (!assigned.empty() && assigned == wanted) {
      (this->*entry.command)();
      return;
    }
  }
}

void TivornApp::_run_command(const std::string& field) {
  // As for hotkeys: nothing acts behind the picker overlay. Capture mode
  // waits for a key combination, which a command is not, so the command
  // runs and the capture goes on waiting.
  if (_picker) return;
  if (const HotkeyCommand* entry = command_for(field)) (this->*entry->command)();
}

void TivornApp::_bind_desktop_shortcuts() {
  std::vector<DesktopShortcut> shortcuts;
  for (const HotkeyCommand& entry : COMMANDS)
    shortcuts.push_back(
        {entry.field, entry.description, shortcut_trigger(cfg.hotkeys.*entry.value)});
  desktop_shortcuts = bind_desktop_shortcuts(
      std::move(shortcuts),
      {[this](const std::string& id) {
         // Whatever else the bus says stays there.
         if (is_remote_command(id)) inbox.post({"command", {id}});
       },
       [this](ShortcutsAnswer answer, std::size_t bound) {
         const std::string text = answer_text(answer, bound);
         if (!text.empty()) inbox.post({"shortcuts", {text}});
       }});
}

void TivornApp::_refresh_hotkeys() {
  for (const auto& [field, row_label] : HOTKEY_LABELS) {
    const HotkeyCommand* entry = command_for(field);
    auto value_label = hotkey_labels.find(field);
    auto button = hotkey_buttons.find(field);
    if (!entry || value_label == hotkey_labels.end() || button == hotkey_buttons.end()) continue;
    const bool awaited = _capturing == field;
    value_label->second.configure(
        {"-text", awaited ? std::string("▶ TASTE …") : pretty_combo(cfg.hotkeys.*entry->value),
         "-foreground", FG});
    button->second.configure({"-text", awaited ? "Esc = leer" : "Ändern"});
  }
  _sync_state();
}

}  // namespace tivorn
