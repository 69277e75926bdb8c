// The recorder's keys: a desktop-wide keyboard listener whose presses and
// releases join the mouse events, without Tivorn's own hotkeys and without
// what is typed into Tivorn's window.
//
// A hotkey is known only once its last key goes down; the presses of its
// modifiers have been recorded by then. When nothing followed them they are
// taken back, with their releases, so that the combination that ends a
// recording (ctrl+f9, say) leaves no Ctrl behind in the macro; should a
// key or click follow while they are still held, they go in again before
// it. Modifiers held across other events stay recorded, their releases too,
// so a replay presses and lets go of them as the user did.

#include <algorithm>
#include <string>
#include <utility>

#include "input_backend.h"
#include "key_names.h"
#include "macro.h"
#include "unicode.h"

namespace tivorn {

namespace {

bool one_printable(const std::optional<std::string>& text) {
  return text && unicode::single_code_point(*text) && unicode::is_printable(*text);
}

// "Ä" is the key "ä"; a lower case of more than one character names no
// key, so the character stays as it was. A space is the space bar: as a
// key name a blank names nothing, and playback could not press it.
std::string lower_key(const std::string& character) {
  if (character == " ") return "space";
  std::string lower = unicode::lower(character);
  return unicode::single_code_point(lower) ? lower : character;
}

}  // namespace

// The key, not what the modifiers made of it: Shift held makes "A" of "a"
// and "_" of "-" again on replay, while a recorded "A" or "_" would be typed
// with a Shift of its own, let go right after it.
std::optional<std::string> recorded_key_name(const KeyEvent& key) {
  if (key.name && !key.name->empty()) return unicode::lower(*key.name);
  if (key.vk && ((*key.vk >= 'A' && *key.vk <= 'Z') || (*key.vk >= '0' && *key.vk <= '9'))) {
    char c = static_cast<char>(*key.vk);
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return std::string(1, c);
  }
  if (one_printable(key.plain)) return lower_key(*key.plain);
  if (one_printable(key.char_)) return lower_key(*key.char_);
  return std::nullopt;
}

MacroRecorder::KeyId MacroRecorder::key_id(const KeyEvent& key, const std::string& fallback) {
  if (key.vk) return *key.vk;
  return fallback;
}

long long MacroRecorder::skipped_keys() const {
  std::lock_guard lock(_lock);
  return _skipped_keys;
}

void MacroRecorder::_start_keys() {
  input::KeyboardHandlers handlers{[this](const KeyEvent& key) { _on_key(key, true); },
                                   [this](const KeyEvent& key) { _on_key(key, false); }};
  auto listener = keys_->listen ? keys_->listen(std::move(handlers))
                                : facility_->keyboard_listener(std::move(handlers));
  listener->start();
  _key_listener = std::move(listener);
}

// Where the pointer is goes with a key, for the file's reader; asked before
// the lock, since it may wait for the display.
std::optional<std::pair<double, double>> MacroRecorder::_pointer() const {
  try {
    return facility_->pointer_position();
  } catch (...) {
    return std::nullopt;
  }
}

// Without a position, where the last event was.
std::pair<double, double> MacroRecorder::_key_place_locked(
    const std::optional<std::pair<double, double>>& pointer) const {
  if (pointer) return *pointer;
  if (events.empty()) return {0.0, 0.0};
  return {events.back().x, events.back().y};
}

void MacroRecorder::_on_key(const KeyEvent& key, bool pressed) {
  if (pressed) {
    _on_key_press(key);
  } else {
    _on_key_release(key);
  }
}

void MacroRecorder::_add_key_locked(const std::string& kind, const std::string& name, double x,
                                    double y) {
  _add_locked(kind, x, y);
  events.back().key = name;
}

void MacroRecorder::_on_key_press(const KeyEvent& key) {
  const std::optional<std::string> combo_name = key_name(key);  // as the hotkeys name it
  const std::optional<std::string> name = recorded_key_name(key);
  const KeyId id = key_id(key, name.value_or(combo_name.value_or("")));
  const std::optional<std::string> modifier =
      combo_name ? modifier_alias(*combo_name) : std::nullopt;

  const std::optional<std::pair<double, double>> pointer = _pointer();
  std::lock_guard lock(_lock);
  const std::pair<double, double> where = _key_place_locked(pointer);
  if (modifier) _modifiers_down[id] = *modifier;
  if (_keys_left_out.count(id) > 0) return;  // a repeat of a key left out
  if (const auto held = _keys_held.find(id); held != _keys_held.end()) {
    // Auto-repeat: replayed as repeats of the key first recorded. A held
    // modifier (which Windows repeats too) changes nothing by repeating.
    if (modifier) return;
    const std::string recorded = held->second;
    _add_key_locked("key_down", recorded, where.first, where.second);
    return;
  }

  if (!modifier && combo_name) {
    // The combo the hotkey manager makes of this press, in its raw form.
    std::set<std::string> held_modifiers;
    for (const auto& [held, canonical] : _modifiers_down) held_modifiers.insert(canonical);
    std::string combo;
    for (const std::string& m : MODIFIERS) {
      if (held_modifiers.count(m) > 0) combo += m + "+";
    }
    combo += *combo_name;
    if (keys_->hotkeys.count(normalize_combo(combo)) > 0) {
      _keys_left_out.insert(id);
      _drop_trailing_modifiers(held_modifiers);
      return;
    }
  }
  if (keys_->own_window_focused && keys_->own_window_focused()) {
    _keys_left_out.insert(id);
    return;
  }
  if (!name || !key_is_valid(*name, facility_.get())) {
    if (_unnamed_down.insert(id).second) ++_skipped_keys;
    return;
  }
  if (!modifier) _restore_taken_back_locked(where.first, where.second);
  _keys_held.emplace(id, *name);
  _add_key_locked("key_down", *name, where.first, where.second);
}

void MacroRecorder::_drop_trailing_modifiers(const std::set<std::string>& modifiers) {
  while (!events.empty() && events.back().kind == "key_down") {
    const MacroEvent& last = events.back();
    const auto held = std::find_if(_keys_held.begin(), _keys_held.end(),
                                   [&](const auto& entry) { return entry.second == last.key; });
    if (held == _keys_held.end()) return;
    const auto canonical = _modifiers_down.find(held->first);
    if (canonical == _modifiers_down.end() || modifiers.count(canonical->second) == 0) return;
    // The next event's delay then counts from the one before.
    _last -= last.delay;
    _keys_left_out.insert(held->first);
    _taken_back.insert(*held);
    _keys_held.erase(held);
    events.pop_back();
  }
}

void MacroRecorder::_restore_taken_back_locked(double x, double y) {
  for (const auto& [id, name] : _taken_back) {
    _keys_left_out.erase(id);
    _keys_held.emplace(id, name);
    _add_key_locked("key_down", name, x, y);
  }
  _taken_back.clear();
}

void MacroRecorder::_on_key_release(const KeyEvent& key) {
  const std::optional<std::string> combo_name = key_name(key);
  const std::optional<std::string> name = recorded_key_name(key);
  const KeyId id = key_id(key, name.value_or(combo_name.value_or("")));

  const std::optional<std::pair<double, double>> pointer = _pointer();
  std::lock_guard lock(_lock);
  const std::pair<double, double> where = _key_place_locked(pointer);
  _modifiers_down.erase(id);
  _unnamed_down.erase(id);
  _taken_back.erase(id);
  if (_keys_left_out.erase(id) > 0) return;
  const auto held = _keys_held.find(id);
  if (held == _keys_held.end()) return;  // pressed before the recording began
  const std::string recorded = held->second;
  _keys_held.erase(held);
  _add_key_locked("key_up", recorded, where.first, where.second);
}

}  // namespace tivorn
