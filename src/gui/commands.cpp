// The way from a pressed combo or a named command to its action, and the
// click commands among the actions. Whatever gives a command (a hotkey,
// another start's command line, the desktop's shortcuts) ends in
// _run_command, on the UI thread.
#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "gui/app.h"

namespace tivorn {

void TivornApp::_listen_for_hotkeys() {
  // The listener's thread hands every combo to the UI thread.
  hotkeys = std::make_unique<HotkeyManager>(
      [this](const std::string& combo) { inbox.post({"hotkey", {combo}}); }, facility_);
  hotkeys->on_lost = [this] { inbox.post({"hotkeys_lost", {}}); };
}

void TivornApp::_handle_hotkey(const std::string& combo) {
  if (_capturing) {
    const std::string field = *_capturing;
    _capturing.reset();
    // Escape alone means "no hotkey"; with modifiers it is a combo like any other.
    const std::string value = combo == "esc" ? std::string() : normalize_combo(combo);
    if (const std::optional<Command> target = command_named(field)) {
      // A combo runs one command only: whichever held it before lets go.
      if (!value.empty()) {
        for (const CommandEntry& other : COMMANDS)
          if (other.command != *target && cfg.hotkeys[other.command] == value)
            cfg.hotkeys[other.command].clear();
      }
      cfg.hotkeys[*target] = value;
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
  for (const CommandEntry& entry : COMMANDS) {
    const std::string& assigned = cfg.hotkeys[entry.command];
    if (!assigned.empty() && assigned == wanted) {
      _run_command(entry.command);
      return;
    }
  }
}

void TivornApp::_run_command(Command command) {
  // Nothing acts behind the picker overlay, which owns the pointer. Capture
  // mode waits for a key combination, which a command is not, so the
  // command runs and the capture goes on waiting. Once the window is gone
  // there is nothing left to act on.
  if (_picker || !root.alive()) return;
  switch (command) {
    case Command::toggle:
      return toggle_clicking();
    case Command::panic:
      return stop_all();
    case Command::capture:
      return capture_cursor();
    case Command::record:
      return toggle_record();
    case Command::play:
      return toggle_play();
  }
}

void TivornApp::start_clicking() {
  if (engine->running()) return;
  if (player->playing() || recorder) {
    _set_status("Erst Makro stoppen", true);
    return;
  }
  std::optional<AppConfig> collected = _collect_or_report();
  if (!collected) return;
  cfg = std::move(*collected);
  _count = 0;
  _started_at = NOT_STARTED;
  try {
    engine->start(cfg.click);
  } catch (const std::exception& e) {
    // No worker thread could be made; the run never began.
    dialogs->error("Tivorn", e.what());
    return;
  }
  if (cfg.beep) root.call({"bell", "-displayof", "."});
  if (cfg.minimize_on_start) root.call({"wm", "iconify", "."});
  _set_status("Läuft", true);
  _sync_state();
  // The counters refresh while the run goes on, even with the window iconified.
  _keep_polling();
}

void TivornApp::stop_all() {
  engine->stop();
  player->stop();
  if (recorder) toggle_record();
}

void TivornApp::toggle_clicking() {
  if (engine->running()) {
    engine->stop();
  } else {
    start_clicking();
  }
}

}  // namespace tivorn
