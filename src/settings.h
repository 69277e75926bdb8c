// The click job (ClickSettings), the persisted configuration (AppConfig) and
// its JSON file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "commands.h"
#include "json.h"

namespace tivorn {

// A screen point in pixels of the input facility's coordinate space.
struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point&) const = default;
};

// Vocabularies; the order of the members is part of their definition.
inline const std::vector<std::string> BUTTONS = {"left", "right", "middle"};
inline const std::vector<std::pair<std::string, int>> CLICK_TYPES = {
    {"single", 1}, {"double", 2}, {"triple", 3}};
inline const std::vector<std::string> ACTIONS = {"mouse", "key"};
inline const std::vector<std::string> REPEAT_MODES = {"infinite", "count", "duration"};
inline const std::vector<std::string> POSITION_MODES = {"cursor", "fixed", "sequence"};

// Number of press/release pairs of a click type, or nothing for an unknown name.
std::optional<int> click_pairs(const std::string& click_type);

struct ClickSettings {
  std::string action = "mouse";
  std::string key = "space";
  std::string button = "left";
  std::string click_type = "single";
  std::int64_t hold_ms = 0;
  std::int64_t interval_ms = 100;
  std::int64_t jitter_ms = 0;
  std::string repeat_mode = "infinite";
  std::int64_t repeat_count = 100;
  double duration_s = 60.0;
  double start_delay_s = 0.0;
  std::string position_mode = "cursor";
  std::int64_t fixed_x = 0;
  std::int64_t fixed_y = 0;
  std::vector<Point> sequence;
  std::int64_t position_jitter_px = 0;
  bool restore_cursor = false;
  bool failsafe = true;

  // German sentences for the user, in a fixed order; empty means valid.
  std::vector<std::string> validate() const;
  bool operator==(const ClickSettings&) const = default;
};

// One combo per command ("" for none), each named after its command's word.
struct Hotkeys {
  std::string toggle{entry_of(Command::toggle).default_hotkey};
  std::string panic{entry_of(Command::panic).default_hotkey};
  std::string capture{entry_of(Command::capture).default_hotkey};
  std::string record{entry_of(Command::record).default_hotkey};
  std::string play{entry_of(Command::play).default_hotkey};

  // The combo of command, for code that walks COMMANDS.
  std::string& operator[](Command command);
  const std::string& operator[](Command command) const;
  bool operator==(const Hotkeys&) const = default;
};

struct AppConfig {
  ClickSettings click;
  Hotkeys hotkeys;
  bool always_on_top = false;
  bool minimize_on_start = false;
  bool beep = false;
  std::string interval_unit = "ms";
  std::string window_geometry;
  std::int64_t macro_repeat = 1;
  double macro_speed = 1.0;
  std::int64_t macro_loop_pause_ms = 0;
  // Recordings take key presses as well; in the file only while on.
  bool record_keys = false;

  // Field name → value in field order; the nested records become objects.
  json::Value to_dict() const;
  // Tolerant reader: wrong kinds keep their defaults. Fails only for a number
  // that is to become an integer and is not finite or does not fit.
  static AppConfig from_dict(const json::Value& data);
  bool operator==(const AppConfig&) const = default;
};

// Take the members of values whose kinds fit the fields; see from_dict.
ClickSettings& _fill(ClickSettings& record, const json::Value& values);
Hotkeys& _fill(Hotkeys& record, const json::Value& values);
AppConfig& _fill(AppConfig& record, const json::Value& values);

// A configuration as read at start-up, and what the user should hear about
// the file.
struct LoadedConfig {
  AppConfig config;
  // Set when the file exists but could not be read: it was kept beside
  // itself (config.json.unreadable, .1, .2, …) before any save replaces
  // it, and this short German line says so.
  std::optional<std::string> notice;
};
// Without a path these take config.json in config_dir()
// (platform/config_dir.h).
//
// Never fails: anything unreadable gives the defaults, and a file that
// exists but cannot be read is kept as a copy first (see LoadedConfig).
LoadedConfig read_config(const std::optional<std::filesystem::path>& path = std::nullopt);
// read_config without the notice.
AppConfig load_config(const std::optional<std::filesystem::path>& path = std::nullopt);
// Fails with the system's message when the folder or file cannot be written.
void save_config(const AppConfig& cfg,
                 const std::optional<std::filesystem::path>& path = std::nullopt);

}  // namespace tivorn
