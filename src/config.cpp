#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <system_error>
#include <type_traits>
#include <variant>

#include "platform/config_dir.h"
#include "platform/platform.h"
#include "settings.h"

namespace tivorn {
namespace {

using json::Value;

// Whole-number fields are filled from any JSON number by truncation toward
// zero; a number that has no such value, or whose value the field cannot
// hold, fails the whole read instead of being clamped or wrapped.
template <typename Int>
Int to_whole(const Value& value, std::string_view field) {
  constexpr double low = static_cast<double>(std::numeric_limits<Int>::min());
  // max()+1 is a power of two and therefore exact as a double.
  constexpr double high = -low;
  const auto fail = [&](const std::string& number, const char* why) -> Int {
    throw std::runtime_error("„" + std::string(field) + "“: " + number + " " + why);
  };
  if (value.is_int()) {
    const std::int64_t whole = value.as_int();
    if (whole < std::numeric_limits<Int>::min() || whole > std::numeric_limits<Int>::max())
      return fail(std::to_string(whole), "liegt außerhalb des erlaubten Bereichs.");
    return static_cast<Int>(whole);
  }
  const double number = value.as_double();
  if (!std::isfinite(number)) return fail(json::format_double(number), "ist keine ganze Zahl.");
  const double truncated = std::trunc(number);
  if (truncated < low || truncated >= high)
    return fail(json::format_double(number), "liegt außerhalb des erlaubten Bereichs.");
  return static_cast<Int>(truncated);
}

void take(bool& field, const Value& values, std::string_view name) {
  const Value* v = values.find(name);
  if (v && v->is_bool()) field = v->as_bool();
}

// is_number() is false for booleans: true is not taken as 1.
void take(std::int64_t& field, const Value& values, std::string_view name) {
  const Value* v = values.find(name);
  if (v && v->is_number()) field = to_whole<std::int64_t>(*v, name);
}

void take(double& field, const Value& values, std::string_view name) {
  const Value* v = values.find(name);
  if (v && v->is_number()) field = v->as_number();
}

void take(std::string& field, const Value& values, std::string_view name) {
  const Value* v = values.find(name);
  if (v && v->is_string()) field = v->as_string();
}

// Keeps the elements that are pairs of numbers, in order, and drops any
// other element without a word.
void take(std::vector<Point>& field, const Value& values, std::string_view name) {
  const Value* v = values.find(name);
  if (!v || !v->is_array()) return;
  std::vector<Point> points;
  for (const Value& item : v->as_array()) {
    if (!item.is_array()) continue;
    const json::Array& pair = item.as_array();
    if (pair.size() != 2 || !pair[0].is_number() || !pair[1].is_number()) continue;
    points.push_back(Point{to_whole<int>(pair[0], name), to_whole<int>(pair[1], name)});
  }
  field = std::move(points);
}

Value stored(const std::vector<Point>& points) {
  json::Array items;
  for (const Point& p : points) items.emplace_back(json::Array{Value(p.x), Value(p.y)});
  return Value(std::move(items));
}

template <typename Kind>
Value stored(const Kind& value) {
  return Value(value);
}

// One field of a record as the file holds it: its key and its member. The
// tables below give both the reading and the writing, and their order is
// the order of the keys in the file. A switch added after files were in
// use can be left out while it is off, so that those files stay as they
// were.
template <typename Record>
struct Field {
  const char* key;
  std::variant<bool Record::*, std::int64_t Record::*, double Record::*, std::string Record::*,
               std::vector<Point> Record::*>
      member;
  bool written_only_when_on = false;
};

const Field<ClickSettings> CLICK_FIELDS[] = {
    {"action", &ClickSettings::action},
    {"key", &ClickSettings::key},
    {"button", &ClickSettings::button},
    {"click_type", &ClickSettings::click_type},
    {"hold_ms", &ClickSettings::hold_ms},
    {"interval_ms", &ClickSettings::interval_ms},
    {"jitter_ms", &ClickSettings::jitter_ms},
    {"repeat_mode", &ClickSettings::repeat_mode},
    {"repeat_count", &ClickSettings::repeat_count},
    {"duration_s", &ClickSettings::duration_s},
    {"start_delay_s", &ClickSettings::start_delay_s},
    {"position_mode", &ClickSettings::position_mode},
    {"fixed_x", &ClickSettings::fixed_x},
    {"fixed_y", &ClickSettings::fixed_y},
    {"sequence", &ClickSettings::sequence},
    {"position_jitter_px", &ClickSettings::position_jitter_px},
    {"restore_cursor", &ClickSettings::restore_cursor},
    {"failsafe", &ClickSettings::failsafe},
};

// The nested records "click" and "hotkeys" come first in the file and are
// not in this table: from_dict and to_dict handle them on their own.
const Field<AppConfig> APP_FIELDS[] = {
    {"always_on_top", &AppConfig::always_on_top},
    {"minimize_on_start", &AppConfig::minimize_on_start},
    {"beep", &AppConfig::beep},
    {"interval_unit", &AppConfig::interval_unit},
    {"window_geometry", &AppConfig::window_geometry},
    {"macro_repeat", &AppConfig::macro_repeat},
    {"macro_speed", &AppConfig::macro_speed},
    {"macro_loop_pause_ms", &AppConfig::macro_loop_pause_ms},
    {"record_keys", &AppConfig::record_keys, true},
};

template <typename Record, std::size_t N>
Record& take_fields(Record& record, const Value& values, const Field<Record> (&fields)[N]) {
  if (!values.is_object()) return record;
  for (const Field<Record>& field : fields)
    std::visit([&](auto member) { take(record.*member, values, field.key); }, field.member);
  return record;
}

template <typename Record, std::size_t N>
void add_fields(Value& out, const Record& record, const Field<Record> (&fields)[N]) {
  for (const Field<Record>& field : fields) {
    std::visit(
        [&](auto member) {
          const auto& value = record.*member;
          if constexpr (std::is_same_v<std::decay_t<decltype(value)>, bool>) {
            if (field.written_only_when_on && !value) return;
          }
          out.add(field.key, stored(value));
        },
        field.member);
  }
}

}  // namespace

ClickSettings& _fill(ClickSettings& r, const Value& values) {
  return take_fields(r, values, CLICK_FIELDS);
}

Hotkeys& _fill(Hotkeys& r, const Value& values) {
  if (!values.is_object()) return r;
  for (const CommandEntry& entry : COMMANDS) take(r[entry.command], values, entry.word);
  return r;
}

AppConfig& _fill(AppConfig& r, const Value& values) { return take_fields(r, values, APP_FIELDS); }

Value AppConfig::to_dict() const {
  Value c;
  add_fields(c, click, CLICK_FIELDS);
  Value h;
  for (const CommandEntry& entry : COMMANDS) h.add(std::string(entry.word), hotkeys[entry.command]);
  Value d;
  d.add("click", std::move(c));
  d.add("hotkeys", std::move(h));
  add_fields(d, *this, APP_FIELDS);
  return d;
}

AppConfig AppConfig::from_dict(const Value& data) {
  AppConfig cfg;
  if (!data.is_object()) return cfg;
  if (const Value* click = data.find("click")) _fill(cfg.click, *click);
  if (const Value* keys = data.find("hotkeys")) _fill(cfg.hotkeys, *keys);
  _fill(cfg, data);
  return cfg;
}

namespace {

std::filesystem::path config_file(const std::optional<std::filesystem::path>& path) {
  return path ? *path : config_dir() / "config.json";
}

// Copies that are kept never replace one another: the first free name of
// file.unreadable, file.unreadable.1, file.unreadable.2, … is taken, unless
// one of them already holds this very file (a start after a crash, before
// any save replaced it), which is then named again.
constexpr int MAX_KEPT_COPIES = 1000;

bool same_content(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code error;
  if (std::filesystem::equivalent(a, b, error)) return true;
  try {
    return platform::read_user_file(a) == platform::read_user_file(b);
  } catch (const std::exception&) {
    return false;
  }
}

std::filesystem::path keep_unreadable(const std::filesystem::path& file) {
  // The bytes a symbolic link leads to are what the next save replaces.
  std::error_code error;
  std::filesystem::path source = std::filesystem::canonical(file, error);
  if (error) source = file;
  if (!std::filesystem::is_regular_file(source, error))
    throw std::runtime_error("keine gewöhnliche Datei");
  for (int number = 0; number < MAX_KEPT_COPIES; ++number) {
    std::filesystem::path copy = file;
    copy += ".unreadable";
    if (number > 0) copy += "." + std::to_string(number);
    if (std::filesystem::exists(std::filesystem::symlink_status(copy, error))) {
      if (same_content(source, copy)) return copy;
      continue;
    }
    // A copy of its own, so that nothing done to the file later changes
    // it. Where the file cannot be read even for that (its permissions), a
    // second name for the same bytes keeps them from the save. Neither ever
    // replaces an existing file.
    std::filesystem::copy_file(source, copy, std::filesystem::copy_options::none, error);
    if (!error) return copy;
    if (error == std::errc::file_exists) continue;
    std::error_code ignored;
    std::filesystem::remove(copy, ignored);  // a copy cut short
    std::filesystem::create_hard_link(source, copy, error);
    if (!error) return copy;
    if (error == std::errc::file_exists) continue;
    throw std::filesystem::filesystem_error("Kopie geht nicht", copy, error);
  }
  throw std::runtime_error("zu viele Kopien");
}

}  // namespace

LoadedConfig read_config(const std::optional<std::filesystem::path>& path) {
  const std::filesystem::path file = config_file(path);
  LoadedConfig loaded;
  try {
    loaded.config = AppConfig::from_dict(json::read_file(file));
    return loaded;
  } catch (...) {
    // Whatever goes wrong, the program starts with the defaults.
  }
  std::error_code error;
  if (!std::filesystem::exists(std::filesystem::symlink_status(file, error))) return loaded;
  // The next save would replace what could not be read, so it is kept
  // beside the file now, before anything is written.
  const std::string name = platform::path_to_utf8(file.filename());
  try {
    const std::filesystem::path copy = keep_unreadable(file);
    loaded.notice = name + " unlesbar – Kopie: " + platform::path_to_utf8(copy.filename());
  } catch (const std::exception&) {
    loaded.notice = name + " unlesbar – keine Kopie möglich";
  }
  return loaded;
}

AppConfig load_config(const std::optional<std::filesystem::path>& path) {
  return read_config(path).config;
}

void save_config(const AppConfig& cfg, const std::optional<std::filesystem::path>& path) {
  const std::filesystem::path file = config_file(path);
  if (const auto folder = file.parent_path(); !folder.empty()) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
      throw std::runtime_error(platform::path_to_utf8(folder) + ": " + error.message());
  }
  json::write_text_file(file, json::write_config(cfg.to_dict()));
}

}  // namespace tivorn
