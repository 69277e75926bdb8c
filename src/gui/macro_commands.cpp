// The MAKRO tab's commands: record, play, save, load and clear the current
// macro. All of them run on the UI thread; the recorder's listener and the
// player's worker reach the window only through the recorder's lock and the
// inbox.
#include <exception>
#include <filesystem>
#include <string>

#include "gui/app.h"
#include "gui/own_window.h"
#include "platform/platform.h"

namespace tivorn {

void TivornApp::toggle_record() {
  if (recorder) {
    macro = recorder->stop();
    recorder.reset();
    _set_status("Aufgenommen: " + std::to_string(macro.click_count()) + " Klicks");
    _sync_state();
    return;
  }

  if (engine->running() || player->playing()) {
    _set_status("Erst Klicken stoppen", true);
    return;
  }

  // Clicks on our own windows are left out, decided at each click by the
  // window the system finds there: a window of another program lying over
  // ours takes its clicks, and an iconified window takes none.
  auto next = std::make_unique<MacroRecorder>(own_window_test(root), facility_);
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
    _set_status("Makro geladen");
  } catch (const std::exception& e) {
    dialogs->error("Tivorn", std::string("Datei geht nicht:\n") + e.what());
  }
  _sync_state();
}

void TivornApp::_macro_clear() {
  if (player->playing()) return;
  macro = Macro();
  _sync_state();
}

}  // namespace tivorn
