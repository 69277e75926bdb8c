// Form binding and profiles: the form's Tk variables ↔ AppConfig, the
// profile commands of the SETUP tab and the "Immer oben" option.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "gui/app.h"
#include "gui/labels.h"
#include "gui/number_field.h"
#include "json.h"
#include "key_names.h"
#include "platform/config_dir.h"
#include "platform/platform.h"
#include "unicode.h"

namespace tivorn {

namespace {

// Milliseconds per unit of the interval field; "cps" converts by the
// reciprocal and has no factor.
const std::vector<std::pair<std::string, double>> UNIT_FACTORS = {
    {"ms", 1.0}, {"s", 1000.0}, {"min", 60000.0}};

const std::vector<std::string> UNITS = {"ms", "s", "min", "cps"};

double unit_factor(const std::string& unit) {
  for (const auto& [name, factor] : UNIT_FACTORS)
    if (name == unit) return factor;
  return 1.0;
}

// Fields are trimmed of every Unicode white space, so that a pasted
// no-break space does not make a number unreadable.
std::string trim(std::string_view text) { return std::string(unicode::trim(text)); }

std::string whole(std::int64_t value) { return std::to_string(value); }

}  // namespace

std::string TivornApp::_key_for(const LabelTable& mapping, const std::string& value) {
  for (const auto& [label, stored] : mapping)
    if (stored == value) return label;
  return mapping.empty() ? std::string() : mapping.front().first;
}

std::string TivornApp::_fmt(double value) { return format_field_number(value); }

double TivornApp::_num(const tk::StringVar& variable, const std::string& label, double minimum,
                       bool integer) {
  return read_field_number(variable.get(), label, minimum, integer);
}

void TivornApp::_load(const AppConfig& config) {
  const ClickSettings& click = config.click;
  action.set(click.action);
  key.set(click.key);
  button.set(_key_for(BUTTON_LABELS, click.button));
  click_type.set(_key_for(CLICK_LABELS, click.click_type));
  hold.set(whole(click.hold_ms));

  std::string shown_unit = "ms";
  for (const std::string& known : UNITS)
    if (config.interval_unit == known) shown_unit = known;
  unit.set(_key_for(UNIT_LABELS, shown_unit));
  if (shown_unit == "cps") {
    // 0 ms (only a hand-edited file holds it) has no rate; it is shown as the
    // fastest interval the form produces, 1 ms.
    const double ms = click.interval_ms == 0 ? 1.0 : static_cast<double>(click.interval_ms);
    interval.set(_fmt(1000.0 / ms));
  } else {
    interval.set(_fmt(static_cast<double>(click.interval_ms) / unit_factor(shown_unit)));
  }

  jitter.set(whole(click.jitter_ms));
  repeat_mode.set(click.repeat_mode);
  repeat_count.set(whole(click.repeat_count));
  duration.set(_fmt(click.duration_s));
  start_delay.set(_fmt(click.start_delay_s));

  pos_mode.set(click.position_mode);
  fx.set(whole(click.fixed_x));
  fy.set(whole(click.fixed_y));

  sequence = click.sequence;
  _refresh_sequence();

  pos_jitter.set(whole(click.position_jitter_px));
  restore.set(click.restore_cursor);
  failsafe.set(click.failsafe);

  on_top.set(config.always_on_top);
  minimize.set(config.minimize_on_start);
  beep.set(config.beep);

  macro_repeat.set(whole(config.macro_repeat));
  macro_speed.set(_fmt(config.macro_speed));
  macro_pause.set(whole(config.macro_loop_pause_ms));
  record_keys.set(config.record_keys);

  cfg.hotkeys = config.hotkeys;

  _apply_on_top();
  _refresh_hotkeys();
  _sync_state();
}

AppConfig TivornApp::_collect() {
  const std::string* unit_value = value_for(UNIT_LABELS, unit.get());
  const std::string chosen_unit = unit_value ? *unit_value : "ms";

  const double value = _num(interval, "Intervall", 0.001);
  const double interval_ms = chosen_unit == "cps" ? 1000.0 / value : value * unit_factor(chosen_unit);
  const double interval_whole = round_half_even(interval_ms);
  // Minutes multiply by 60000: a number that passed as a number can still
  // be beyond the field's width once converted.
  if (!(interval_whole < INT64_END)) throw std::runtime_error(in_quotes("Intervall") + " ist zu groß.");

  auto integer = [this](const tk::StringVar& variable, const char* label, double minimum) {
    return static_cast<std::int64_t>(_num(variable, label, minimum, true));
  };

  ClickSettings click;
  click.action = action.get();
  click.key = trim(key.get());
  const std::string* button_value = value_for(BUTTON_LABELS, button.get());
  click.button = button_value ? *button_value : "left";
  const std::string* click_value = value_for(CLICK_LABELS, click_type.get());
  click.click_type = click_value ? *click_value : "single";
  click.hold_ms = integer(hold, "Halten", 0);
  click.interval_ms = std::max<std::int64_t>(1, static_cast<std::int64_t>(interval_whole));
  click.jitter_ms = integer(jitter, "Zufall", 0);
  click.repeat_mode = repeat_mode.get();
  click.repeat_count = integer(repeat_count, "Anzahl", 1);
  click.duration_s = _num(duration, "Zeit", 0.1);
  click.start_delay_s = _num(start_delay, "Warten", 0);
  click.position_mode = pos_mode.get();
  click.fixed_x = integer(fx, "X", -1000000);
  click.fixed_y = integer(fy, "Y", -1000000);
  click.sequence = sequence;
  click.position_jitter_px = integer(pos_jitter, "Streuung", 0);
  click.restore_cursor = restore.get();
  click.failsafe = failsafe.get();

  std::vector<std::string> problems = click.validate();
  if (click.action == "key" && !click.key.empty()) {
    const bool known =
        facility_ ? key_is_valid(click.key, facility_.get()) : key_is_valid(click.key);
    if (!known)
      problems.push_back("Taste " + in_quotes(click.key) +
                         " kenne ich nicht. Geht z. B.: a, space, enter, tab, f1\u2013f12.");
    else if (auto refusal = facility_ ? key_refusal(click.key, facility_.get())
                                      : key_refusal(click.key))
      problems.push_back(*refusal);
    // An unassigned hotkey is no hotkey, whatever the key normalizes to.
    const std::string combo = normalize_combo(click.key);
    const Hotkeys& h = cfg.hotkeys;
    for (const std::string* assigned : {&h.toggle, &h.panic, &h.capture, &h.record, &h.play}) {
      if (!assigned->empty() && *assigned == combo) {
        problems.push_back(in_quotes(click.key) +
                           " ist schon ein Hotkey \u2013 nimm eine andere Taste.");
        break;
      }
    }
  }
  if (!problems.empty()) {
    std::string message;
    for (const std::string& problem : problems) {
      if (!message.empty()) message += "\n";
      message += problem;
    }
    throw std::runtime_error(message);
  }

  AppConfig collected;
  collected.click = std::move(click);
  collected.hotkeys = cfg.hotkeys;
  collected.always_on_top = on_top.get();
  collected.minimize_on_start = minimize.get();
  collected.beep = beep.get();
  collected.interval_unit = chosen_unit;
  collected.window_geometry = root.call({"wm", "geometry", "."});
  collected.macro_repeat = integer(macro_repeat, "Wie oft", 0);
  collected.macro_speed = _num(macro_speed, "Tempo", 0.05);
  collected.macro_loop_pause_ms = integer(macro_pause, "Pause", 0);
  collected.record_keys = record_keys.get();
  return collected;
}

std::optional<AppConfig> TivornApp::_collect_or_report() {
  try {
    return _collect();
  } catch (const std::exception& e) {
    dialogs->error("Tivorn", e.what());
    return std::nullopt;
  }
}

void TivornApp::_profile_save() {
  const std::optional<AppConfig> collected = _collect_or_report();
  if (!collected) return;
  FileDialogOptions options;
  options.types = {{"Tivorn-Profil", {"*.json"}}};
  options.default_extension = ".json";
  options.initial_dir = platform::path_to_utf8(config_dir());
  const std::string path = dialogs->save_file(options);
  if (path.empty()) return;
  try {
    save_config(*collected, platform::path_from_utf8(path));
  } catch (const std::exception& e) {
    dialogs->error("Tivorn", e.what());
    return;
  }
  _set_status("Profil gespeichert");
}

void TivornApp::_profile_load() {
  FileDialogOptions options;
  options.types = {{"Tivorn-Profil", {"*.json"}}, {"Alle Dateien", {"*"}}};
  options.initial_dir = platform::path_to_utf8(config_dir());
  const std::string path = dialogs->open_file(options);
  if (path.empty()) return;
  AppConfig loaded;
  try {
    loaded = AppConfig::from_dict(json::read_file(platform::path_from_utf8(path)));
  } catch (const std::exception& e) {
    dialogs->error("Tivorn", std::string("Datei geht nicht:\n") + e.what());
    return;
  }
  cfg = std::move(loaded);
  _load(cfg);
  _set_status("Profil geladen");
}

void TivornApp::_reset() {
  if (!dialogs->ask_yes_no("Tivorn", "Alles zurücksetzen?")) return;
  cfg = AppConfig();
  _load(cfg);
  // A selection made in the old text would now mark part of the new one.
  std::vector<std::string> pending{"."};
  while (!pending.empty()) {
    const std::string widget = pending.back();
    pending.pop_back();
    for (const std::string& child : root.call_list({"winfo", "children", widget})) pending.push_back(child);
    const std::string kind = root.call({"winfo", "class", widget});
    if (kind == "TEntry" || kind == "TSpinbox" || kind == "TCombobox") root.call({widget, "selection", "clear"});
  }
}

void TivornApp::_apply_on_top() {
  root.call({"wm", "attributes", ".", "-topmost", on_top.get() ? 1 : 0});
}

}  // namespace tivorn
