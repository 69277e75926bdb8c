// The MAKRO tab's commands: record, play, save, load and clear the current
// macro. All of them run on the UI thread; the recorder's listener and the
// player's worker reach the window only through the recorder's lock and the
// inbox.
#include <algorithm>
#include <exception>
#include <filesystem>
#include <string>

#include "gui/app.h"
#include "gui/own_window.h"
#include "number_text.h"
#include "platform/platform.h"

namespace tivorn {

namespace {

// "3 Tasten" and the like: the count with its word, one of each.
std::string counted(long long count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

std::optional<std::string> TivornApp::_key_recording_refusal() const {
  // The hotkey listener process hears the keys where the program cannot.
  if (hotkeys && hotkeys->mode() == HotkeyManager::Mode::child_process) return std::nullopt;
  try {
    const std::shared_ptr<input::Facility> facility =
        facility_ ? facility_ : input::system_facility();
    return facility->key_recording_refusal();
  } catch (const std::exception&) {
    return std::nullopt;  // without a facility no recording starts at all
  }
}

std::string TivornApp::_macro_summary() const {
  if (macro.events().empty() && _skipped_keys == 0) return "Noch leer";
  std::string text = std::to_string(macro.click_count()) + " Klicks, ";
  const bool keys = std::any_of(macro.events().begin(), macro.events().end(), is_key_event);
  if (keys) text += std::to_string(macro.key_count()) + " Tasten, ";
  text += number_text::fixed(macro.duration(), 1) + " s";
  if (_skipped_keys > 0)
    text += " – " + counted(_skipped_keys, "Taste", "Tasten") + " ohne Namen ausgelassen";
  return text;
}

// Tk knows which of its windows has the keyboard focus, and names none
// while another program has it.
bool TivornApp::_has_focus() { return !root.call({"focus"}).empty(); }

void TivornApp::toggle_record() {
  if (recorder) {
    const bool with_keys = recorder->records_keys();
    macro = recorder->stop();
    _skipped_keys = recorder->skipped_keys();
    recorder.reset();
    std::string status = "Aufgenommen: " + std::to_string(macro.click_count()) + " Klicks";
    if (with_keys) status += ", " + std::to_string(macro.key_count()) + " Tasten";
    _set_status(status);
    _sync_state();
    return;
  }

  if (engine->running() || player->playing()) {
    _set_status("Erst Klicken stoppen", true);
    return;
  }

  std::optional<KeyRecording> keys;
  if (record_keys.get() && !_key_recording_refusal()) {
    keys.emplace();
    for (const CommandEntry& entry : COMMANDS) {
      if (!cfg.hotkeys[entry.command].empty()) keys->hotkeys.insert(cfg.hotkeys[entry.command]);
    }
    _own_focus->store(_has_focus());
    keys->own_window_focused = [focus = _own_focus] { return focus->load(); };
    if (hotkeys && hotkeys->mode() == HotkeyManager::Mode::child_process) {
      keys->listen = [manager = hotkeys.get()](input::KeyboardHandlers handlers) {
        return manager->key_listener(std::move(handlers));
      };
    }
  }
  // Clicks on our own windows are left out, decided at each click by the
  // window the system finds there: a window of another program lying over
  // ours takes its clicks, and an iconified window takes none.
  auto next = std::make_unique<MacroRecorder>(own_window_test(root), facility_, std::move(keys));
  try {
    next->start();
  } catch (const std::exception& e) {
    dialogs->error("Tivorn", std::string("Aufnahme geht nicht:\n") + e.what());
    return;
  }
  recorder = std::move(next);
  _set_status("Nimmt auf", true);
  _sync_state();
}

void TivornApp::toggle_play() {
  if (player->playing()) {
    // The poll shows the end when the worker's finish message arrives.
    player->stop();
    return;
  }
  if (recorder || engine->running()) {
    _set_status("Erst stoppen", true);
    return;
  }
  if (macro.events().empty()) {
    _set_status("Kein Makro da", true);
    return;
  }
  std::optional<AppConfig> collected = _collect_or_report();
  if (!collected) return;
  cfg = std::move(*collected);
  try {
    // Idle player and a macro with events: only a failure to make the
    // worker thread can stop it, and then nothing plays.
    if (!player->play(macro, cfg.macro_repeat, cfg.macro_speed, cfg.macro_loop_pause_ms)) return;
  } catch (const std::exception& e) {
    dialogs->error("Tivorn", e.what());
    return;
  }
  if (cfg.beep) root.call({"bell", "-displayof", "."});
  _set_status("Makro läuft", true);
  _sync_state();
}

void TivornApp::_macro_save() {
  if (macro.events().empty()) {
    _set_status("Kein Makro da", true);
    return;
  }
  FileDialogOptions options;
  options.types = {{"Tivorn-Makro", {"*.tvm"}}, {"JSON", {"*.json"}}};
  options.default_extension = ".tvm";
  const std::string path = dialogs->save_file(options);
  if (path.empty()) return;
  try {
    macro.save(platform::path_from_utf8(path));
  } catch (const std::exception& e) {
    dialogs->error("Tivorn", e.what());
    return;
  }
  _set_status("Makro gespeichert");
}

void TivornApp::_macro_load() {
  FileDialogOptions options;
  options.types = {{"Tivorn-Makro", {"*.tvm", "*.json"}}, {"Alle Dateien", {"*"}}};
  const std::string path = dialogs->open_file(options);
  if (path.empty()) return;
  try {
    macro = Macro::load(platform::path_from_utf8(path));
    _skipped_keys = 0;
    _set_status("Makro geladen");
  } catch (const std::exception& e) {
    dialogs->error("Tivorn", std::string("Datei geht nicht:\n") + e.what());
  }
  _sync_state();
}

void TivornApp::_macro_clear() {
  if (player->playing()) return;
  macro = Macro();
  _skipped_keys = 0;
  _sync_state();
}

}  // namespace tivorn
