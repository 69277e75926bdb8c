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

// The same on the Wayland card, where there is room to say who owns the
// keys: the desktop lets the user choose them in its dialog and settings,
// so the hotkeys of the card above are only what Tivorn proposes.
std::string answer_card_text(ShortcutsAnswer answer, std::size_t bound) {
  switch (answer) {
    case ShortcutsAnswer::bound:
      return bound > 0 ? "Desktop-Kürzel aktiv. Welche Tasten sie auslösen, legt der Desktop fest "
                         "(in seinem Dialog und seinen Einstellungen); die Hotkeys oben schlägt "
                         "Tivorn ihm nur vor und fragt nach jeder Änderung neu."
                       : "Keine Desktop-Kürzel gewählt.";
    case ShortcutsAnswer::refused:
      return "Desktop-Kürzel abgelehnt.";
    case ShortcutsAnswer::unavailable:
      return "Der Desktop bietet keine Kürzel über das Portal an.";
  }
  return {};
}

// What the desktop is asked to bind: each hotkey that has keys, with them as
// the proposal. An emptied hotkey is left out, so that its old keys stop
// working.
std::vector<DesktopShortcut> wanted_shortcuts(const Hotkeys& hotkeys) {
  std::vector<DesktopShortcut> shortcuts;
  for (const CommandEntry& entry : COMMANDS)
    if (!hotkeys[entry.command].empty())
      shortcuts.push_back({std::string(entry.word), std::string(entry.description),
                           shortcut_trigger(hotkeys[entry.command])});
  return shortcuts;
}

}  // namespace

void TivornApp::_capture_hotkey(const std::string& name) {
  _capturing = name;
  _refresh_hotkeys();
}

void TivornApp::_bind_desktop_shortcuts() {
  // The old binding and its thread end first; what they posted meanwhile
  // carries the old generation and is dropped.
  desktop_shortcuts.reset();
  const unsigned generation = ++_shortcuts_generation;
  _shortcuts_answer.reset();
  _shortcuts_asked = wanted_shortcuts(cfg.hotkeys);
  if (shortcuts_answer) shortcuts_answer.configure({"-text", ""});
  if (_shortcuts_asked.empty()) return;
  const long long tag = generation;
  desktop_shortcuts = bind_desktop_shortcuts(
      _shortcuts_asked,
      {[this, tag](const std::string& id) {
         // On the binder's thread, so the press goes through the inbox.
         // Whatever else the bus says stays there.
         if (const std::optional<Command> command = command_named(id))
           inbox.post({"shortcut", {static_cast<long long>(*command), tag}});
       },
       [this, tag](ShortcutsAnswer answer, std::size_t bound) {
         inbox.post({"shortcuts", {static_cast<long long>(answer), static_cast<long long>(bound), tag}});
       }});
}

void TivornApp::_rebind_desktop_shortcuts() {
  // Before the first binding (the constructor makes it), and where the
  // desktop has nobody to ask or the user said no, nothing is asked again.
  if (_shortcuts_generation == 0) return;
  if (_shortcuts_answer && *_shortcuts_answer != ShortcutsAnswer::bound) return;
  if (wanted_shortcuts(cfg.hotkeys) == _shortcuts_asked) return;
  // The portal binds a session's shortcuts only once: a new session asks
  // for the new keys, and closing the old one ends the old keys.
  _bind_desktop_shortcuts();
}

void TivornApp::_desktop_shortcut_pressed(Command command, long long generation) {
  if (generation != _shortcuts_generation) return;
  // Capture mode waits for keys, and a desktop shortcut's press names a
  // command, not its keys: it does nothing, as any combo then. A hotkey
  // emptied meanwhile does nothing either, whatever the desktop still has.
  if (_capturing || cfg.hotkeys[command].empty()) return;
  _run_command(command);
}

void TivornApp::_desktop_shortcuts_answered(ShortcutsAnswer answer, std::size_t bound,
                                            long long generation) {
  if (generation != _shortcuts_generation) return;
  _shortcuts_answer = answer;
  if (shortcuts_answer) shortcuts_answer.configure({"-text", answer_card_text(answer, bound)});
  // The answer comes whenever the user answers the desktop's dialog, or at
  // once on later starts: it never takes the status line from a running
  // click run, playback or recording, nor from a notice, an alarm or a
  // refusal (all of which show in the inverted look).
  const std::string text = answer_text(answer, bound);
  const bool busy = engine->running() || player->playing() || recorder != nullptr;
  if (!text.empty() && !busy && _status_active != true) _set_status(text);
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
  _rebind_desktop_shortcuts();
  _sync_state();
}

}  // namespace tivorn
